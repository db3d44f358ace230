#include "geoscreen/pages_pdf.h"

// qpdf's own smart pointer is not used here: its headers then need not warn.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

namespace geoscreen {

std::string joined_pdf(const std::vector<std::string>& documents, std::string& error) {
  // A PDF of no pages is one that readers refuse.
  if (documents.empty()) {
    error = "no document to join";
    return {};
  }
  try {
    // The documents are read in place; every one is kept until the joined
    // one is written, which copies their objects then.
    std::vector<std::unique_ptr<QPDF>> inputs;
    QPDF joined;
    joined.setSuppressWarnings(true);
    joined.emptyPDF();
    QPDFPageDocumentHelper pages(joined);
    for (std::size_t i = 0; i < documents.size(); ++i) {
      QPDF& input = *inputs.emplace_back(std::make_unique<QPDF>());
      input.setSuppressWarnings(true);
      input.processMemoryFile(("document " + std::to_string(i + 1)).c_str(), documents[i].data(),
                              documents[i].size());
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(input).getAllPages()) pages.addPage(page, false);
    }
    QPDFWriter writer(joined);
    QPDFObjectHandle info = inputs.front()->getTrailer().getKey("/Info");
    if (info.isIndirect()) joined.getTrailer().replaceKey("/Info", joined.copyForeignObject(info));
    writer.setMinimumPDFVersion(inputs.front()->getPDFVersion());
    writer.setOutputMemory();
    // The streams as they are: deflating them again would take most of
    // the time and change nothing a reader sees.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setDeterministicID(true);
    writer.write();
    const std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
    return {reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()};
  } catch (const std::exception& e) {
    error = e.what();
    return {};
  }
}

}  // namespace geoscreen
