#include "data/DbIni.h"

#include "data/Errors.h"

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

void TIniFile::Load() const
{
    lines_.clear();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray all = f.readAll();
    crlf_ = all.contains("\r\n");
    if (all.startsWith("\xEF\xBB\xBF")) {
        utf8_ = true;
    } else {
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString probe = strict.decode(all);
        Q_UNUSED(probe);
        utf8_ = !strict.hasError();
    }
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines_.append(line);
    }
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

QByteArray SectionOf(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (t.startsWith('[') && t.endsWith(']'))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool IsSection(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    return t.startsWith('[') && t.endsWith(']');
}

bool KeyMatches(const QByteArray& line, const QByteArray& key, QByteArray* value)
{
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
            inSection = SectionOf(line).compare(sec, Qt::CaseInsensitive) == 0;
            continue;
        }
        QByteArray value;
        if (inSection && KeyMatches(line, k, &value))
            return Decode(value);
    }
    return def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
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
    qsizetype lastInSection = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QByteArray& line = lines_[i];
        if (IsSection(line)) {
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
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не удалось записать файл настроек \"%1\": %2")
                            .arg(path_, f.errorString()) +
                        Z_INFO("DbIni"));
    const QByteArray eol = crlf_ ? QByteArray("\r\n") : QByteArray("\n");
    for (const QByteArray& line : lines_)
        f.write(line + eol);
    if (!f.commit())
        throw Exception(QStringLiteral("Не удалось записать файл настроек \"%1\": %2")
                            .arg(path_, f.errorString()) +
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

} // namespace zalogar
