#include "DebtsCommand.h"

#include "data/Database.h"
#include "data/Errors.h"
#include "data/Schema.h"
#include "domain/Contracts.h"
#include "domain/PenaltyContracts.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace zalogar::admin {

namespace {

struct TUsageError
{
    QString text;
};

QString FirstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл пароля \"%1\"").arg(path));
    return QString::fromUtf8(f.readLine()).trimmed();
}

QString StdinLine()
{
    QTextStream in(stdin);
    return in.readLine().trimmed();
}

} // namespace

QString DebtsHelpText()
{
    return QStringLiteral(
        "  zalogar2-admin debts ПУТЬ --date ДД.ММ.ГГГГ [--variant 1|2] [--user АДМИН]\n"
        "                 [--password-file ФАЙЛ]\n"
        "      Долги всех договоров варианта на конец дня: CONTRACT_ID, основной долг,\n"
        "      долг по процентам (и по штрафу во втором варианте) в сотых, через табуляцию,\n"
        "      по возрастанию CONTRACT_ID.\n");
}

int RunDebts(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString path;
    QString dateText;
    QString variant = QStringLiteral("1");
    TAdminCredentials admin;
    QString passwordFile;
    try {
        for (int i = 0; i < args.size(); ++i) {
            const QString& arg = args[i];
            auto value = [&]() {
                if (i + 1 >= args.size())
                    throw TUsageError{QStringLiteral("После %1 нужно значение").arg(arg)};
                return args[++i];
            };
            if (arg == QLatin1String("--date"))
                dateText = value();
            else if (arg == QLatin1String("--variant"))
                variant = value();
            else if (arg == QLatin1String("--user"))
                admin.user = value();
            else if (arg == QLatin1String("--password-file"))
                passwordFile = value();
            else if (arg.startsWith(QLatin1String("--")))
                throw TUsageError{QStringLiteral("Неизвестный параметр %1").arg(arg)};
            else if (path.isEmpty())
                path = arg;
            else
                throw TUsageError{QStringLiteral("Лишний параметр \"%1\"").arg(arg)};
        }
        if (path.isEmpty())
            throw TUsageError{QStringLiteral("debts: не указан путь к базе данных")};
        if (dateText.isEmpty())
            throw TUsageError{QStringLiteral("debts: не указана дата (--date ДД.ММ.ГГГГ)")};
        if (variant != QLatin1String("1") && variant != QLatin1String("2"))
            throw TUsageError{QStringLiteral("--variant: 1 или 2, а не \"%1\"").arg(variant)};
    } catch (const TUsageError& e) {
        err << QStringLiteral("Ошибка: ") << e.text << "\n" << QStringLiteral("Справка: zalogar2-admin --help\n");
        return 2;
    }
    const QDate date = QDate::fromString(dateText, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid()) {
        err << QStringLiteral("Ошибка: --date: дата вида ДД.ММ.ГГГГ, а не \"%1\"\n").arg(dateText);
        return 2;
    }

    try {
        if (TDatabase::IsLocalPath(path) && !QFileInfo::exists(path))
            throw Exception(QStringLiteral("Файл базы данных \"%1\" не найден").arg(path));
        if (!TDatabase::IsLocalPath(path))
            admin.password = passwordFile.isEmpty() ? StdinLine() : FirstLine(passwordFile);
        TDatabase db;
        TSchema::ConnectAdmin(db, path, admin);
        std::unique_ptr<TContracts> contracts;
        if (variant == QLatin1String("2"))
            contracts = std::make_unique<TPenaltyContracts>(&db);
        else
            contracts = std::make_unique<TContracts>(&db);
        const bool penalty = variant == QLatin1String("2");
        QString chunk;
        chunk.reserve(1 << 16);
        const QChar tab = QLatin1Char('\t');
        contracts->ForEachDebt(date, [&](int id, const TwoSums& debt) {
            chunk += QString::number(id) + tab + QString::number(debt.Base()) + tab + QString::number(debt.Perc());
            if (penalty)
                chunk += tab + QString::number(debt.Penalty());
            chunk += QLatin1Char('\n');
            if (chunk.size() > (1 << 16) - 128) {
                out << chunk;
                chunk.clear();
            }
        });
        out << chunk;
        out.flush();
        return 0;
    } catch (const Exception& e) {
        err << QStringLiteral("Ошибка: ") << e.Message() << "\n";
        return 1;
    }
}

} // namespace zalogar::admin
