#pragma once

#include <QString>

namespace zalogar {

// What gbak and the compressor said of a failed backup (`backup`) or restore into `target`,
// as one Russian sentence for the user; their own texts go under the details.
QString ExplainFailure(bool backup, const QString& target, const QString& gbakText, const QString& gzipText);

} // namespace zalogar
