/*
 * Ties a dataset to its grid columns and, for queries, builds the statement and its filter
 * parameters. The base class owns the dataset and handles opening and closing; a subclass
 * constructor must supply the dataset before either is called. For a query, filter calls add
 * condition text and bound values side by side, and the next Open joins the text, hands over the
 * values and runs the result. Changing the order of an open list reopens it at once, while a
 * changed filter waits for the next Open.
 */
#include "data/DataSetWrapper.h"

#include "data/Errors.h"

#include <algorithm>

namespace zalogar {

TDataSetWrapper::TDataSetWrapper(TDatabase* db) : database_(db) {}

TDataSetWrapper::~TDataSetWrapper()
{
    // The dataset is closed directly, because the subclass part is already gone and a virtual
    // Close would not reach it.
    if (dataSet_)
        dataSet_->Close();
}

void TDataSetWrapper::RequireDataSet() const
{
    if (!dataSet_)
        throw EAssertionFailed(QStringLiteral("Assertion failed: DataSet") + Z_INFO("TDataSetWrapper"));
}

bool TDataSetWrapper::Open()
{
    RequireDataSet();
    dataSet_->Open();
    return dataSet_->Active();
}

bool TDataSetWrapper::Close()
{
    RequireDataSet();
    dataSet_->Close();
    return !dataSet_->Active();
}

void TDataSetWrapper::SetOrder(const TColumn&) {}

TColumn& TDataSetWrapper::AddColumn(const QString& fieldName, int width, const QString& title)
{
    return columns_.Add(fieldName, width, title);
}

void TDataSetWrapper::Refresh()
{
    // Both calls are virtual, so a query list rebuilds its statement here and picks up filters
    // added since the last Open.
    Close();
    Open();
}

std::unique_ptr<TDataSet> TDataSetWrapper::NewQuery() const
{
    return std::make_unique<TDataSet>(database_);
}

// --- TTableWrapper --------------------------------------------------------------------------

TTableWrapper::TTableWrapper(const QString& tableName, TDatabase* db) : TDataSetWrapper(db), tableName_(tableName)
{
    // Table() casts the dataset to this type without a check, so a table wrapper must always hold
    // a TTableDataSet.
    SetDataSet(std::make_unique<TTableDataSet>(tableName, db));
}

TTableWrapper::~TTableWrapper() = default;

void TTableWrapper::AddField(const TFieldDef& field)
{
    Table()->AddField(field);
}

// --- TQueryWrapper --------------------------------------------------------------------------

TQueryWrapper::TQueryWrapper(TDatabase* db) : TDataSetWrapper(db)
{
    SetDataSet(std::make_unique<TDataSet>(db));
}

TQueryWrapper::~TQueryWrapper() = default;

QString TQueryWrapper::Statement() const
{
    // With WherePart "where A = 1" and FilterPart "B = :F1" the middle line is "where A = 1 and B
    // = :F1". The filter is attached with "and", so WherePart must already hold a condition when
    // there is a filter.
    QString condition = WherePart;
    if (!FilterPart.isEmpty())
        condition += QStringLiteral(" and ") + FilterPart;
    return SelectPart + QLatin1Char('\n') + condition + QLatin1Char('\n') + OrderPart;
}

bool TQueryWrapper::Open()
{
    RequireDataSet();
    TDataSet* ds = DataSet();
    // The old result is closed before the text changes, and the values follow the text that names
    // their parameters. A list's own parameters are not in filterParams_ and are not set here.
    if (ds->Active())
        ds->Close();
    ds->SetSql(Statement());
    for (auto it = filterParams_.cbegin(); it != filterParams_.cend(); ++it)
        ds->SetParam(it.key(), it.value());
    return TDataSetWrapper::Open();
}

void TQueryWrapper::SetOrder(const TColumn& column)
{
    // A list that is not open ignores the click and keeps its OrderPart.
    if (!DataSet() || !DataSet()->Active())
        return;
    // Replaces the previous order, so sorting is by one column at a time.
    OrderPart = QStringLiteral(" order by ") + column.FieldName;
    Close();
    Open();
}

void TQueryWrapper::AddFilter(const QString& condition)
{
    // Conditions are joined without parentheses; one that contains "or" must bring its own,
    // because "and" binds tighter.
    if (!FilterPart.isEmpty())
        FilterPart += QStringLiteral(" and ");
    FilterPart += condition;
}

void TQueryWrapper::ClearFilter()
{
    // Text, values and counter are reset together: numbering may restart at F1 only when no older
    // condition still uses that name.
    FilterPart.clear();
    filterParams_.clear();
    filterCount_ = 0;
}

QString TQueryWrapper::FieldCondition(const QString& field, const QVariant& value, bool like, bool ignoreCase)
{
    QVariant bound = value;
    QString column = field;
    // Both sides are upper-cased, the value here and the field by the engine.
    if (ignoreCase) {
        bound = value.toString().toUpper();
        column = QStringLiteral("UPPER(") + field + QLatin1Char(')');
    }
    // The counter rises with each condition, so two filters on one field get separate parameters,
    // such as F1 and F2.
    const QString name = QStringLiteral("F") + QString::number(++filterCount_);
    QString condition;
    if (like) {
        // What was typed is matched as it stands: its own % and _ are no wildcards.
        QString typed = bound.toString();
        // The backslash must be doubled first, or the ones added for % and _ would be doubled as
        // well. Typed 5%_A becomes 5\%\_A, and the closing % then makes it a prefix match.
        typed.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        typed.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        typed.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        bound = typed + QLatin1Char('%');
        condition = column + QStringLiteral(" like :") + name + QStringLiteral(" escape ascii_char(92)");
    } else {
        condition = column + QStringLiteral(" = :") + name;
    }
    // The value is registered at once, so a caller has to add the returned condition to the
    // statement itself.
    filterParams_[name] = bound;
    return condition;
}

void TQueryWrapper::AddFieldFilter(const QString& field, const QVariant& value, bool like, bool ignoreCase)
{
    AddFilter(FieldCondition(field, value, like, ignoreCase));
}

void TQueryWrapper::AddSearchFilter(const QString& field, const QString& typed)
{
    AddFieldFilter(field, typed, true, true);
    // Upper-casing changes no character of a text without letters, and makes no other
    // character equal to one of them: such a prefix is also matched as it stands, which the
    // engine looks up in an index of the field (a like with a parameter it cannot).
    const bool caseless = std::none_of(typed.begin(), typed.end(), [](QChar c) { return c.isLetter(); });
    // Empty input passes the letter test and needs its own check. Typed 12/3 yields two
    // conditions, the like on 12/3% and "starting with" on 12/3; typed AB yields only the like.
    if (typed.isEmpty() || !caseless)
        return;
    const QString name = QStringLiteral("F") + QString::number(++filterCount_);
    filterParams_[name] = typed;
    AddFilter(field + QStringLiteral(" starting with :") + name);
}

} // namespace zalogar
