/*
 * Creates plain CFile objects for loaders; derived factories may return other kinds of file.
 */
#include "files/FileFactory.h"

namespace selvane {

std::shared_ptr<CFile> CFileFactory::create() { return std::make_shared<CFile>(); }

}  // namespace selvane
