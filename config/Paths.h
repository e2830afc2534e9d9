#pragma once
// Where the suite finds its own files, relative to the running program:
//   <prefix>/bin/          programs (the program's own folder)
//   <prefix>/lib/          the vorantix shared library
//   <prefix>/share/vorantix/  data: band file, firmware file, help
// Test and bench programs live in sibling folders of bin/, so the same rules hold.

#include <QString>
#include <QStringList>

namespace vx {

// Folder of the running executable (works without a Qt application object).
QString programDirectory();
// The suite's data folder: <prefix>/share/vorantix.
QString programDataDirectory();
// Folders searched for the vorantix library: the program's folder, then <prefix>/lib.
QStringList libraryDirectories();
// First existing file among: each folder in `folders` joined with `name`. Empty when none.
QString findFileIn(const QStringList& folders, const QString& name);

}  // namespace vx
