#include "backup/BackupMessages.h"

namespace zalogar {

// gbak's and gzip's texts turned into one Russian sentence saying what went wrong.
QString ExplainFailure(bool backup, const QString& target, const QString& gbakText, const QString& gzipText)
{
    auto has = [](const QString& text, const char* what) {
        return text.contains(QLatin1String(what), Qt::CaseInsensitive);
    };
    const QString all = gbakText + QLatin1Char('\n') + gzipText;
    if (has(all, "No space left"))
        return backup ? QStringLiteral("Недостаточно места на диске для копии")
                      : QStringLiteral("Недостаточно места на диске для восстановленной базы");
    if (!backup && has(gbakText, "already exists"))
        return QStringLiteral("База данных \"%1\" уже существует: копия восстанавливается только в новую базу")
            .arg(target);
    // A copy that does not unpack is damaged, whatever gbak said about the stream it was fed.
    if (!backup && (has(gzipText, "crc error") || has(gzipText, "invalid compressed data") ||
                    has(gzipText, "unexpected end of file") || has(gzipText, "not in gzip format") ||
                    has(gzipText, "length error") || has(gzipText, "corrupt")))
        return QStringLiteral("Копия повреждена: она не распаковывается");
    // Only the server's own refusal: gbak's lines also name tables and columns (a LOGIN column).
    if (has(gbakText, "user name and password are not defined"))
        return QStringLiteral("Сервер отказал: неверное имя пользователя или пароль");
    if (has(gbakText, "no permission") || has(gbakText, "not allowed"))
        return QStringLiteral("Сервер отказал в доступе: копию делает владелец базы или SYSDBA");
    if (has(gbakText, "Unable to complete network request") || has(gbakText, "failed to establish"))
        return QStringLiteral("Сервер базы данных недоступен");
    if (has(all, "Permission denied"))
        return backup ? QStringLiteral("Нет права записи в папку копий или чтения базы данных")
                      : QStringLiteral("Нет права записи в папку восстанавливаемой базы");
    if (backup &&
        (has(gbakText, "No such file") || has(gbakText, "unavailable database") || has(gbakText, "I/O error")))
        return QStringLiteral("Не удалось открыть базу данных для копирования");
    if (!backup)
        return QStringLiteral("Копия не восстанавливается: она повреждена или это не копия базы Firebird");
    return QStringLiteral("Резервное копирование не удалось");
}

} // namespace zalogar
