/*
 * Reads and changes single values of an INI file held as raw byte lines. Reads and writes both
 * start with Load, which refills lines_ and works out the encoding, the byte order mark and the
 * line ending from the file's bytes. A write then replaces or inserts one line and Save puts the
 * whole list back on disk. The settings structs at the end turn these string and integer calls
 * into typed fields with defaults, so one Read or Write of a struct passes over the file several
 * times.
 */
#include "data/DbIni.h"

#include "data/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace zalogar {

const QString TDbSettings::DefaultPath = QStringLiteral("127.0.0.1:C:\\ZalogarDb\\ZALOGAR2.GDB");

TIniFile::TIniFile(QString path) : path_(std::move(path)) {}

bool TIniFile::Exists() const
{
    return QFileInfo::exists(path_);
}

namespace {

// A settings file is a few lines; anything bigger is not one (and a device never ends).
constexpr qint64 kMaxIniSize = 1024 * 1024;

[[noreturn]] void RaiseUnreadable(const QString& path, const QString& why)
{
    throw Exception(QStringLiteral("Не удалось прочитать файл настроек \"%1\": %2").arg(path, why) + Z_INFO("DbIni"));
}

} // namespace

// Const because reads need it too, which is why the fields it fills are mutable. Running it before
// each access means a change made on disk by another program is picked up.
void TIniFile::Load() const
{
    lines_.clear();
    // An absent file gives the defaults; a file that is there but cannot be read is an error,
    // never a silent switch to the default database.
    const QFileInfo info(path_);
    // The list is already cleared here, so lookups fall through to their defaults. The encoding
    // flags keep their values; in a fresh object utf8_ is false, so a new file starts in
    // Windows-1251.
    if (!info.exists())
        return;
    if (info.isDir())
        RaiseUnreadable(path_, QStringLiteral("это папка, а не файл"));
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        RaiseUnreadable(path_, QStringLiteral("нет доступа к файлу или он занят"));
    // Asking for one byte over the limit tells a file of exactly 1048576 bytes, which passes, from
    // a longer one, without relying on a reported size.
    QByteArray all = f.read(kMaxIniSize + 1);
    if (all.size() > kMaxIniSize)
        RaiseUnreadable(path_, QStringLiteral("файл больше 1 МБ, это не файл настроек"));
    // Tested before the search for zero bytes: plain Latin text in UTF-16 is full of them and
    // would get the less helpful message.
    if (all.startsWith("\xFF\xFE") || all.startsWith("\xFE\xFF"))
        RaiseUnreadable(path_, QStringLiteral("файл записан в кодировке UTF-16; сохраните его в кодировке "
                                              "Windows-1251 или UTF-8"));
    const qsizetype nul = all.indexOf('\0');
    if (nul >= 0)
        RaiseUnreadable(path_, QStringLiteral("это не текстовый файл: в строке %1 стоит нулевой символ")
                                   .arg(all.left(nul).count('\n') + 1));
    // One flag serves the whole file: a single CRLF is enough for Save to end each line that way.
    crlf_ = all.contains("\r\n");
    bom_ = all.startsWith("\xEF\xBB\xBF");
    if (bom_) {
        utf8_ = true;
        all.remove(0, 3);
    } else {
        // Stateless makes a sequence cut off at the end count as an error. Pure ASCII passes the
        // test as well, so such a file is treated as UTF-8.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder converts when its result is turned into a QString, so the text must be
        // stored before hasError means anything.
        const QString probe = strict.decode(all);
        Q_UNUSED(probe);
        utf8_ = !strict.hasError();
    }
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines_.append(line);
    }
    // Text ending in a newline splits into one extra empty piece. Save adds an ending after each
    // line, so keeping that piece would add a blank line with each write.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
}

QString TIniFile::Decode(const QByteArray& bytes) const
{
    if (utf8_)
        return QString::fromUtf8(bytes);
    QStringDecoder dec("windows-1251");
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

QByteArray TIniFile::Encode(const QString& text) const
{
    if (utf8_)
        return text.toUtf8();
    QStringEncoder enc("windows-1251");
    if (!enc.isValid())
        return text.toLatin1();
    QByteArray out = enc.encode(text);
    if (enc.hasError()) {
        // A character Windows-1251 cannot hold: keep it, in UTF-8 for the whole file.
        utf8_ = true;
        return text.toUtf8();
    }
    return out;
}

namespace {

// "[NAME]", optionally followed by blanks and a comment ("; ..." or "# ...").
bool ParseSection(const QByteArray& line, QByteArray* name)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return false;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return false;
    const QByteArray rest = t.mid(close + 1).trimmed();
    // "[DB] ; main" is a header named DB, while "[DB] x" is not a header at all and is treated
    // like an ordinary line.
    if (!rest.isEmpty() && !rest.startsWith(';') && !rest.startsWith('#'))
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Empty for a line that is no header, so callers test IsSection first.
QByteArray SectionOf(const QByteArray& line)
{
    QByteArray name;
    ParseSection(line, &name);
    return name;
}

bool IsSection(const QByteArray& line)
{
    return ParseSection(line, nullptr);
}

// A value in double quotes (a path with blanks at an end) is taken without them.
QByteArray Unquoted(const QByteArray& value)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

bool KeyMatches(const QByteArray& line, const QByteArray& key, QByteArray* value)
{
    // The first equals sign splits the line, so the value itself may contain more of them.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    const QByteArray t = line.trimmed();
    if (t.startsWith(';') || t.startsWith('#'))
        return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

} // namespace

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    Load();
    const QByteArray sec = section.toLatin1();
    const QByteArray k = key.toLatin1();
    bool inSection = false;
    for (const QByteArray& line : lines_) {
        if (IsSection(line)) {
            // Recomputed at each header, so a section that appears twice is searched in both
            // places and the first matching key in file order wins.
            inSection = SectionOf(line).compare(sec, Qt::CaseInsensitive) == 0;
            continue;
        }
        QByteArray value;
        if (inSection && KeyMatches(line, k, &value))
            return Decode(Unquoted(value));
    }
    return def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    // The empty default cannot be parsed as a number, so an absent key and a malformed value both
    // end in def.
    const QString s = ReadString(section, key, QString());
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : def;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Load();
    if (lines_.isEmpty())
        crlf_ = true; // the file is shared with Windows workstations
    const QByteArray sec = section.toLatin1();
    const QByteArray k = key.toLatin1();
    const QByteArray newLine = k + '=' + Encode(value);
    qsizetype sectionAt = -1;
    // Index of the last non-blank line of the section, so a new key lands before the blank lines
    // that separate sections. With "[DB]", "PATH=a", "", "[DB2]" it ends as 1 and the key is
    // inserted at 2.
    qsizetype lastInSection = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QByteArray& line = lines_[i];
        if (IsSection(line)) {
            // The next header ends the search, so just the first section of that name is changed.
            if (sectionAt >= 0)
                break;
            if (SectionOf(line).compare(sec, Qt::CaseInsensitive) == 0) {
                sectionAt = i;
                lastInSection = i;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        if (KeyMatches(line, k, nullptr)) {
            lines_[i] = newLine;
            Save();
            return;
        }
        if (!line.trimmed().isEmpty())
            lastInSection = i;
    }
    if (sectionAt < 0) {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_.append(QByteArray());
        lines_.append('[' + sec + ']');
        lines_.append(newLine);
    } else {
        lines_.insert(lastInSection + 1, newLine);
    }
    Save();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::Save() const
{
    // QSaveFile writes to a temporary file and puts it in place of the old one in commit, so a
    // failure part way leaves the old settings as they were. Write errors are remembered and make
    // commit return false, hence the single check at the end.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не удалось записать файл настроек \"%1\": %2").arg(path_, f.errorString()) +
                        Z_INFO("DbIni"));
    const QByteArray eol = crlf_ ? QByteArray("\r\n") : QByteArray("\n");
    if (bom_)
        f.write("\xEF\xBB\xBF");
    for (const QByteArray& line : lines_)
        f.write(line + eol);
    if (!f.commit())
        throw Exception(QStringLiteral("Не удалось записать файл настроек \"%1\": %2").arg(path_, f.errorString()) +
                        Z_INFO("DbIni"));
}

TDbSettings TDbSettings::Read(const TIniFile& ini)
{
    TDbSettings s;
    s.Active = ini.ReadInteger(QStringLiteral("VER"), QStringLiteral("ACTIVE"), 1);
    s.Path1 = ini.ReadString(QStringLiteral("DB"), QStringLiteral("PATH"), DefaultPath);
    s.Path2 = ini.ReadString(QStringLiteral("DB2"), QStringLiteral("PATH"), DefaultPath);
    return s;
}

void TDbSettings::Write(TIniFile& ini) const
{
    ini.WriteInteger(QStringLiteral("VER"), QStringLiteral("ACTIVE"), Active);
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("PATH"), Path1);
    ini.WriteString(QStringLiteral("DB2"), QStringLiteral("PATH"), Path2);
}

QString TBackupSettings::FolderFor(const QString& iniPath) const
{
    if (!Folder.trimmed().isEmpty())
        return Folder.trimmed();
    // For "C:/app/db.ini" this gives "C:/app/backups"; the folder is named here, not created.
    return QFileInfo(iniPath).absoluteDir().filePath(QStringLiteral("backups"));
}

TBackupSettings TBackupSettings::Read(const TIniFile& ini)
{
    TBackupSettings s;
    s.Folder = ini.ReadString(QStringLiteral("BACKUP"), QStringLiteral("FOLDER"), QString());
    s.Keep = ini.ReadInteger(QStringLiteral("BACKUP"), QStringLiteral("KEEP"), 14);
    // Zero and negative counts fall back to the default, so the rotation is not told to keep no
    // copies.
    if (s.Keep < 1)
        s.Keep = 14;
    s.LastAuto = ini.ReadString(QStringLiteral("BACKUP"), QStringLiteral("LASTAUTO"), QString());
    s.ServerFolder = ini.ReadString(QStringLiteral("BACKUP"), QStringLiteral("SERVERFOLDER"), QString());
    return s;
}

void TBackupSettings::Write(TIniFile& ini) const
{
    ini.WriteString(QStringLiteral("BACKUP"), QStringLiteral("FOLDER"), Folder);
    ini.WriteInteger(QStringLiteral("BACKUP"), QStringLiteral("KEEP"), Keep);
    // An empty day leaves the stored one untouched instead of erasing it.
    if (!LastAuto.isEmpty())
        ini.WriteString(QStringLiteral("BACKUP"), QStringLiteral("LASTAUTO"), LastAuto);
    // An empty folder is written just when the file holds a non-empty one to clear, so the key is
    // not added needlessly.
    if (!ServerFolder.isEmpty() ||
        !ini.ReadString(QStringLiteral("BACKUP"), QStringLiteral("SERVERFOLDER"), QString()).isEmpty())
        ini.WriteString(QStringLiteral("BACKUP"), QStringLiteral("SERVERFOLDER"), ServerFolder);
}

} // namespace zalogar
