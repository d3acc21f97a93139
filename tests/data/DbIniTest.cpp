/*
 * Checks how the database settings are read from and written to an ini file that holds two paths
 * and a number choosing between them. The parameterized cases write a small file to a temporary
 * folder, pass a TIniFile on it to TDbSettings::Read and compare the chosen variant and path. The
 * remaining tests go the other way or expect an error: a write must keep foreign lines, encoding
 * and byte order mark, and an unreadable file must raise an exception. Results of writes are
 * checked through a new TIniFile or the raw bytes.
 */
#include "data/DbIni.h"
#include "data/Errors.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using zalogar::TDbSettings;
using zalogar::TIniFile;

namespace {

// One row of the table below: what to put in the file, then what Read must make of it.
struct IniCase
{
    // Ends up in the test's name, so it has to be unique and hold only letters, digits and
    // underscores, as GoogleTest demands.
    const char* name;
    const char* contents; // nullptr: no file at all
    bool cp1251;          // write the contents in the Windows code page
    bool second;
    QString path;
    // GoogleTest finds this function by the argument type and prints the short name in reports
    // instead of the bytes of the struct.
    friend void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }
};

// Adds nothing of its own; it ties the test body to the list of cases and gives access to
// GetParam().
class DbIniCases : public ::testing::TestWithParam<IniCase>
{
};

TEST_P(DbIniCases, SelectsVariantAndPath)
{
    const IniCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.ini"));
    if (c.contents) {
        // The file object lives only in this block, so it is closed and its buffer written out
        // before TIniFile reads the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString text = QString::fromUtf8(c.contents);
        // The literals are UTF-8 in the source; recoding them gives a file as a Windows program
        // would leave it, and Read must recognise both encodings.
        f.write(c.cp1251 ? QStringEncoder("windows-1251").encode(text) : text.toUtf8());
    }
    TIniFile ini(path);
    const TDbSettings s = TDbSettings::Read(ini);
    EXPECT_EQ(s.SecondVariant(), c.second);
    EXPECT_EQ(s.ActivePath(), c.path);
    EXPECT_EQ(QFile::exists(path), c.contents != nullptr) << "reading must not create the file";
}

// Expected wherever the file gives no usable path for the chosen variant, including when there is
// no file.
const QString kDefault = QStringLiteral("127.0.0.1:C:\\ZalogarDb\\ZALOGAR2.GDB");

// ACTIVE picks the first variant when it is 1, missing or not a number; 0, 2 and 7 pick the
// second. Section and key names match in any case. A pair of quotes is removed and the blanks
// inside it kept, while a single quote stays part of the path. A header may be followed by a
// comment, but "[DB] x" is no header, so the PATH below it is not found and the default applies.
INSTANTIATE_TEST_SUITE_P(
    Settings, DbIniCases,
    ::testing::Values(
        IniCase{"absent_file", nullptr, false, false, kDefault},
        IniCase{"active1", "[VER]\nACTIVE=1\n[DB]\nPATH=srv:/data/a.fdb\n[DB2]\nPATH=srv:/data/b.fdb\n", false, false,
                QStringLiteral("srv:/data/a.fdb")},
        IniCase{"active2", "[VER]\nACTIVE=2\n[DB]\nPATH=srv:/data/a.fdb\n[DB2]\nPATH=srv:/data/b.fdb\n", false, true,
                QStringLiteral("srv:/data/b.fdb")},
        IniCase{"active0", "[VER]\r\nACTIVE=0\r\n[DB2]\r\nPATH=srv:/b.fdb\r\n", false, true,
                QStringLiteral("srv:/b.fdb")},
        IniCase{"active7", "[VER]\nACTIVE=7\n", false, true, kDefault},
        IniCase{"missing_keys", "[VER]\n[DB]\n", false, false, kDefault},
        IniCase{"missing_active_key", "[DB]\nPATH=/home/a.fdb\n", false, false, QStringLiteral("/home/a.fdb")},
        IniCase{"windows_path", "[VER]\nACTIVE=1\n[DB]\nPATH=127.0.0.1:C:\\Залог\\ZALOGAR2.GDB\n", true, false,
                QStringLiteral("127.0.0.1:C:\\Залог\\ZALOGAR2.GDB")},
        IniCase{"utf8_cyrillic", "[db]\npath = /home/агент/база.fdb\n", false, false,
                QStringLiteral("/home/агент/база.fdb")},
        IniCase{"not_a_number", "[VER]\nACTIVE=два\n", false, false, kDefault},
        IniCase{"quoted_path_with_blanks", "[DB]\nPATH=\"127.0.0.1:C:\\Мои базы\\ZALOGAR2.GDB\"\n", true, false,
                QStringLiteral("127.0.0.1:C:\\Мои базы\\ZALOGAR2.GDB")},
        IniCase{"quoted_with_blanks_at_the_ends", "[DB]\nPATH = \" /data/a.fdb \" \n", false, false,
                QStringLiteral(" /data/a.fdb ")},
        IniCase{"one_quote_is_kept", "[DB]\nPATH=\"/data/a.fdb\n", false, false, QStringLiteral("\"/data/a.fdb")},
        IniCase{"sections_with_comments",
                "[VER] ; which variant\nACTIVE=2\n[DB]   # first\nPATH=/a.fdb\n[DB2];second\nPATH=/b.fdb\n", false,
                true, QStringLiteral("/b.fdb")},
        IniCase{"not_a_section_with_text_after", "[DB] x\nPATH=/a.fdb\n", false, false, kDefault},
        IniCase{"utf8_with_bom", "\xEF\xBB\xBF[DB]\nPATH=/home/агент/a.fdb\n", false, false,
                QStringLiteral("/home/агент/a.fdb")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DbIni, WritesAllThreeKeysAndKeepsOtherLinesAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.ini"));
    // Has a comment, a foreign section, CRLF line ends and Cyrillic in the Windows code page, but
    // no DB or DB2 section, so the write has to change one line, add sections and leave the rest
    // alone.
    const QByteArray original =
        QStringEncoder("windows-1251")
            .encode(QStringLiteral("; настройки кассы\r\n[VER]\r\nACTIVE=1\r\n[OTHER]\r\nX=Привет\r\n"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    TIniFile ini(path);
    TDbSettings s;
    s.Active = 2;
    s.Path1 = QStringLiteral("127.0.0.1:C:\\ZalogarDb\\ZALOGAR2.GDB");
    s.Path2 = QStringLiteral("127.0.0.1:D:\\Архив\\Z2.GDB");
    s.Write(ini);

    // A new TIniFile on the same path shows what a later start of the program would read.
    const TDbSettings back = TDbSettings::Read(TIniFile(path));
    EXPECT_EQ(back.Active, 2);
    EXPECT_EQ(back.Path1, s.Path1);
    EXPECT_EQ(back.Path2, s.Path2);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Had the write switched the file to UTF-8, decoding it this way would garble the Cyrillic and
    // fail the checks below.
    const QString text = QStringDecoder("windows-1251").decode(f.readAll());
    // ACTIVE changes from 1 to 2 on its own line, with the comment still above it.
    EXPECT_TRUE(text.startsWith(QStringLiteral("; настройки кассы\r\n[VER]\r\nACTIVE=2\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[OTHER]\r\nX=Привет\r\n")));
    // The added section takes over the CRLF line ends of the file.
    EXPECT_TRUE(text.contains(QStringLiteral("[DB2]\r\nPATH=127.0.0.1:D:\\Архив\\Z2.GDB\r\n")));
}

// A file that is there but is no settings file stops the start with an error naming it,
// instead of the default database.
TEST(DbIni, AFileThatCannotBeReadIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        std::function<QString()> make; // returns the path
        QString reason;
    };
    // Uses EXPECT_TRUE because the fatal ASSERT_TRUE contains a plain return and would not compile
    // in a lambda that returns a path. The file is closed on return.
    auto file = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // Contents with zero bytes are given an explicit length, since a length taken from the C
    // string would stop at the first zero. The oversized file begins with a valid section and
    // path, so its size alone is the reason to refuse it.
    const std::vector<Case> cases = {
        {"folder",
         [&] {
             const QString path = dir.filePath(QStringLiteral("folder.ini"));
             QDir().mkpath(path);
             return path;
         },
         QStringLiteral("папка")},
        {"nul in a path", [&] { return file("nul.ini", QByteArray("[DB]\nPATH=/data/a\0.fdb\n", 22)); },
         QStringLiteral("в строке 2 стоит нулевой символ")},
        {"binary",
         [&] {
             // The literal is split because a hex escape takes in all the hex digits after it, and
             // the E would become part of the number.
             return file("binary.ini", QByteArray("\x7F"
                                                  "ELF\x02\x01\x01\0\0\0",
                                                  10));
         },
         QStringLiteral("не текстовый")},
        {"utf-16", [&] { return file("utf16.ini", QByteArray("\xFF\xFE[\0D\0B\0]\0", 10)); }, QStringLiteral("UTF-16")},
        {"over 1 MB", [&] { return file("big.ini", "[DB]\nPATH=/a.fdb\n" + QByteArray(1024 * 1024, ';')); },
         QStringLiteral("больше 1 МБ")},
        {"no access",
         [&] {
             const QString path = file("locked.ini", "[DB]\nPATH=/a.fdb\n");
             // The read right is taken away only after the contents are written.
             QFile::setPermissions(path, QFileDevice::WriteOwner);
             return path;
         },
         QStringLiteral("нет доступа")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        if (QString::fromUtf8(c.name) == QStringLiteral("no access") && QFile(path).open(QIODevice::ReadOnly))
            continue; // run as root: the permission does not hold
        try {
            TDbSettings::Read(TIniFile(path));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "read without an error";
        } catch (const zalogar::Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось прочитать файл настроек \"") + path + '"'))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.reason)) << e.Message().toStdString();
        }
    }
}

TEST(DbIni, AByteOrderMarkSurvivesAWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF[VER]\nACTIVE=1\n");
    }
    TIniFile ini(path);
    ini.WriteInteger(QStringLiteral("VER"), QStringLiteral("ACTIVE"), 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing whole bytes shows that the mark is still first, the line ends are still LF and
    // only the digit has changed.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF[VER]\nACTIVE=2\n"));
}

TEST(DbIni, WritingCreatesMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.ini"));
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("PATH"), QStringLiteral("/x/y.fdb"));
    // The fallback is an empty text, so a key that never reached the disk cannot pass.
    EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("DB"), QStringLiteral("PATH"), {}), QStringLiteral("/x/y.fdb"));
}

} // namespace
