/*
 * Reruns a linked query with its master's current values, and serves rows held in memory by field
 * name.
 */
#include "reports/engine/DataSource.h"

namespace zalogar::report {

void TQueryDataSource::MasterMoved()
{
    if (!master_ || master_->Eof())
        return;
    const QStringList masterFields = master_->FieldNames();
    for (const QString& p : ParamNames()) {
        // A parameter the master does not know keeps the value set earlier, so fixed parameters
        // survive each move.
        const QVariant v = master_->FieldValue(p);
        if (v.isValid())
            SetParam(p, v);
        else if (masterFields.contains(p, Qt::CaseInsensitive))
            SetParam(p, QVariant()); // an empty key runs as NULL, never with the previous row's value
    }
    Close();
    Open();
}

void TListDataSource::SetRows(QStringList fields, std::vector<QVariantList> rows)
{
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    pos_ = 0;
}

QVariant TListDataSource::FieldValue(const QString& name) const
{
    ++reads_[name];
    const qsizetype col = fields_.indexOf(name);
    if (col < 0 || Eof())
        return {};
    const QVariantList& row = rows_[size_t(pos_)];
    // A row shorter than the field list gives an invalid value instead of reading past its end.
    return col < row.size() ? row[col] : QVariant();
}

} // namespace zalogar::report
