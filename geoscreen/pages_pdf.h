// One PDF of the pages of several: each column's pages are drawn into a
// PDF of their own, on any worker, and joined in column order into the
// one file a reader opens, so the file's bytes depend only on the pages.
#pragma once

#include <string>
#include <vector>

namespace geoscreen {

// The pages of one or more documents, in their order, as one PDF: their
// content copied as it stands (not compressed again), the document
// information (creator, date) and the PDF version of the first; its
// identifier made from its content. Empty, with `error` saying why, when
// there is none or one cannot be read.
std::string joined_pdf(const std::vector<std::string>& documents, std::string& error);

}  // namespace geoscreen
