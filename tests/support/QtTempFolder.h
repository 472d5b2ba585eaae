#pragma once
// The temporary folder of TempFolder.h for tests that hold their paths as QString: its path and
// file paths under the names QTemporaryDir gives them. It is removed by bytes, which
// QTemporaryDir cannot do for a name that is not UTF-8.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "tests/support/TempFolder.h"

namespace trovtest {

class QtTempFolder : public TempFolder {
public:
    using TempFolder::TempFolder;

    QString path() const { return QFile::decodeName(QByteArray::fromStdString(Path())); }
    QString filePath(const QString& name) const { return path() + u'/' + name; }
    bool isValid() const { return IsValid(); }
};

}  // namespace trovtest
