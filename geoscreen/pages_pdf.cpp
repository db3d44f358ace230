#include "geoscreen/pages_pdf.h"

// qpdf's own smart pointer is not used here: its headers then need not warn.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <mutex>
#include <vector>

namespace geoscreen {

namespace {

// A document read from its bytes, which it keeps: qpdf reads them in place,
// and the joined document copies their objects only when it is written.
struct Document {
  std::string bytes;
  QPDF pdf;
  std::string error;  // empty when it could be read
};

}  // namespace

struct PdfJoin::State {
  std::mutex lock;
  std::vector<std::unique_ptr<Document>> documents;  // null until added
  std::size_t taken = 0;  // documents before this one are in `joined`
  std::size_t added = 0;
  std::unique_ptr<QPDF> joined = std::make_unique<QPDF>();
  std::string error;  // of the first document that could not be read or taken in
};

PdfJoin::PdfJoin(std::size_t documents) : state_(std::make_unique<State>()) {
  state_->documents.resize(documents);
  state_->joined->setSuppressWarnings(true);
  state_->joined->emptyPDF();
}

PdfJoin::~PdfJoin() = default;

bool PdfJoin::add(std::size_t i, std::string document) {
  auto read = std::make_unique<Document>();
  read->bytes = std::move(document);
  try {
    read->pdf.setSuppressWarnings(true);
    read->pdf.processMemoryFile(("document " + std::to_string(i + 1)).c_str(), read->bytes.data(),
                                read->bytes.size());
  } catch (const std::exception& e) {
    read->error = e.what();
  }
  State& s = *state_;
  const std::lock_guard hold(s.lock);
  s.documents.at(i) = std::move(read);
  // In order, so the joined pages are in order whoever adds what when.
  for (; s.taken < s.documents.size() && s.documents[s.taken]; ++s.taken) {
    Document& next = *s.documents[s.taken];
    if (s.error.empty() && !next.error.empty()) s.error = next.error;
    if (!s.error.empty()) continue;
    try {
      QPDFPageDocumentHelper pages(*s.joined);
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(next.pdf).getAllPages()) pages.addPage(page, false);
    } catch (const std::exception& e) {
      s.error = e.what();
    }
  }
  return ++s.added == s.documents.size();
}

std::string PdfJoin::joined(std::string& error) {
  State& s = *state_;
  const std::lock_guard hold(s.lock);
  if (s.taken < s.documents.size() || s.documents.empty() || !s.joined) {
    error = "not every document is in";
    return {};
  }
  if (!s.error.empty()) {
    error = s.error;
    return {};
  }
  try {
    QPDF& first = s.documents.front()->pdf;
    QPDFObjectHandle info = first.getTrailer().getKey("/Info");
    if (info.isIndirect()) s.joined->getTrailer().replaceKey("/Info", s.joined->copyForeignObject(info));
    QPDFWriter writer(*s.joined);
    writer.setMinimumPDFVersion(first.getPDFVersion());
    writer.setOutputMemory();
    // The streams as they are: deflating them again would take most of
    // the time and change nothing a reader sees.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
    std::string pdf(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
    // What was read is let go: the joined copy first, as it refers to it.
    s.joined.reset();
    s.documents.clear();
    return pdf;
  } catch (const std::exception& e) {
    error = e.what();
    return {};
  }
}

}  // namespace geoscreen
