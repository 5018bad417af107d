#pragma once
// Why a file gave no row of data, where its lines tell: the lines "-header"
// and "-skip" pass over are all it has, it holds only comments and blank
// lines or the rules of a drawn table, or the regular expression matches
// none of its lines.
#include <QString>

#include <atomic>

#include "import/fileobject.h"

namespace kro::import {

// A sentence that says why the source gave no row, naming the file as
// shown ("-skip 60 passes over all 50 lines of data.dat."); empty where its
// lines do not tell (rows the parser refused: its errors say why) and for
// anything but a regular file, which cannot be read twice. The file is read
// again; a set stop flag ends the reading with the empty text.
QString noRowReason(const FileObject& source, const QString& shown, const std::atomic<bool>* stop = nullptr);

} // namespace kro::import
