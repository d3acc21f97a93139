#pragma once
// "zalogar2-admin report": prints a report of the program to a PDF file through the same
// templates, layout and renderer as the desktop, without a display.
//
//   report percRep PATH --contract ID --from DD.MM.YYYY --to DD.MM.YYYY [--ops-only]
//                       [--variant 1|2] --pdf FILE [--user ADMIN] [--password-file FILE]
//   report debitorsRep PATH --pdf FILE [--user ADMIN] [--password-file FILE]
//   report opened|contractsSums|closed|saled PATH --from DD.MM.YYYY --to DD.MM.YYYY [--off]
//                       [--variant 1|2] --pdf FILE [...]
//   report storage PATH [--variant 1|2] --pdf FILE [...]
//   report log PATH --from DD.MM.YYYY --to DD.MM.YYYY [--agent NAME] [--table TABLE]
//                       [--types 1,2,3] --pdf FILE [...]
//   report periodPerc|periodPercDet PATH --from DD.MM.YYYY --to DD.MM.YYYY [--off] [--variant 1|2]
//                       --pdf FILE [--user ADMIN] [--password-file FILE]
//   report ticket PATH --contract ID [--variant 1|2] [--a5] --pdf FILE [...]
//   report receipt PATH --contract ID --op OP_ID [--variant 1|2] [--a5] --pdf FILE [...]
//   report calls PATH [--variant 1|2] --pdf FILE [...]

#include <optional>

namespace zalogar::admin {

// When argv[1] is "report": makes the (offscreen) GUI application the renderer needs, runs the
// command and returns its exit code. Otherwise std::nullopt and nothing is done.
std::optional<int> RunReportCommand(int argc, char** argv);

} // namespace zalogar::admin
