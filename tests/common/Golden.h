#pragma once
// Texts compared with a golden file of the test's source folder: ZALOGAR_UPDATE_GOLDEN=1 writes
// the file instead, from what the program gives now (review the difference before committing).

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace zalogar::test {

inline void ExpectGolden(const QString& dir, const QString& name, const QString& text)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    if (qEnvironmentVariableIntValue("ZALOGAR_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no golden file " << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), text.toStdString()) << "golden file " << path.toStdString();
}

} // namespace zalogar::test
