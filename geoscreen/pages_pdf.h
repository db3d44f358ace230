// One PDF of the pages of several: each column's pages are drawn into a
// PDF of their own, on any worker, and joined in column order into the
// one file a reader opens, so the file's bytes depend only on the pages.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace geoscreen {

// Documents joined into one PDF, in the order of their numbers, whatever
// the order they come in. Each document is read on the thread that adds
// it, and its pages are taken in as soon as every document before it is
// in, so that little is left to do once the last one comes.
class PdfJoin {
 public:
  // `documents`: how many there will be, at least 1.
  explicit PdfJoin(std::size_t documents);
  ~PdfJoin();
  PdfJoin(const PdfJoin&) = delete;
  PdfJoin& operator=(const PdfJoin&) = delete;

  // Document i (0, 1 ...), each once, from any thread. True for the call
  // that brings the last one in.
  bool add(std::size_t i, std::string document);
  // Once all are in, once: the pages of every document, in order, as one PDF,
  // their content copied as it stands (not compressed again), with the
  // document information (creator, date) and the PDF version of the first
  // and an identifier made from the content. Empty, with `error` saying
  // why, when a document could not be read (the lowest-numbered one).
  // What was read is let go.
  std::string joined(std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace geoscreen
