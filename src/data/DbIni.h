#pragma once
// A small INI reader and writer that keeps the file as it is: lines it does not touch are
// written back byte for byte, and values are taken verbatim (backslashes included), so a
// path like "127.0.0.1:C:\ZalogarDb\ZALOGAR2.GDB" survives a round trip. Files written on
// Windows are in the ANSI code page (Windows-1251); files in UTF-8 are read as such.

#include <QByteArray>
#include <QList>
#include <QString>

namespace zalogar {

class TIniFile
{
public:
    explicit TIniFile(QString path);

    const QString& Path() const { return path_; }
    bool Exists() const;

    // Value of key in section, or def when the file, the section or the key is absent. A value
    // in double quotes is taken without them. A file that is there but cannot be read as a
    // settings file (a folder, no access, over 1 MB, not text) raises an error naming it.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;

    // Sets the value, adding the section or key when absent, and writes the file at once.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

private:
    void Load() const;
    void Save() const;
    QString Decode(const QByteArray& bytes) const;
    QByteArray Encode(const QString& text) const;

    QString path_;
    mutable QList<QByteArray> lines_;
    mutable bool utf8_ = false;
    mutable bool crlf_ = false;
    mutable bool bom_ = false;
};

// The settings of "db.ini": which variant is active and the database of each.
struct TDbSettings
{
    static const QString DefaultPath; // "127.0.0.1:C:\ZalogarDb\ZALOGAR2.GDB"

    int Active = 1;
    QString Path1; // [DB] PATH
    QString Path2; // [DB2] PATH

    // Only ACTIVE=1 selects the first variant.
    bool SecondVariant() const { return Active != 1; }
    const QString& ActivePath() const { return SecondVariant() ? Path2 : Path1; }

    static TDbSettings Read(const TIniFile& ini);
    // Writes all three keys.
    void Write(TIniFile& ini) const;
};

// The backup copies' settings of "db.ini" ([BACKUP]).
struct TBackupSettings
{
    QString Folder;       // FOLDER; "" = "backups" beside the settings file, no automatic copies
    int Keep = 14;        // KEEP: how many copies the rotation leaves
    QString LastAuto;     // LASTAUTO: the day (yyyy-MM-dd) of the last automatic copy's attempt
    QString ServerFolder; // SERVERFOLDER: where a server database's copies go on the server
                          // ("" = beside the database, a folder the server writes in)

    // The folder the copies go to.
    QString FolderFor(const QString& iniPath) const;
    // Automatic copies are made only into a folder chosen in the settings.
    bool AutoEnabled() const { return !Folder.trimmed().isEmpty(); }

    static TBackupSettings Read(const TIniFile& ini);
    void Write(TIniFile& ini) const;
};

} // namespace zalogar
