/*
 * Checks template loading from two sides: JSON text handed straight to Tpl, and the named
 * templates that TTemplateLoader finds by itself. WithBand builds one sound template, and the
 * first test shows that it loads. The error cases then spoil that template in one place, or use a
 * short JSON of their own, and look for fragments in the text of the ETemplateError. So a slip in
 * the base template shows up first in the acceptance test, and only then as misleading messages in
 * the error cases.
 */
#include "Fixtures.h"

using namespace zalogar::report;
using namespace zalogar::report::test;

namespace {

// A valid template with one placeholder that each error case replaces.
QString WithBand(const QString& extraBand)
{
    // The %1 stands right after the detail band with no comma between them, so an extra band must
    // bring its own leading comma, as in ", {...}". An empty argument leaves a list of one band.
    return QStringLiteral(R"({
  "sources": {"q": {"kind": "query", "fields": ["A", "B"]}},
  "groups": [{"name": "G", "key": "q.A"}],
  "aggregates": [{"name": "S", "expr": "q.B", "source": "q", "scope": "G"}],
  "bands": [
    {"kind": "detail", "source": "q", "height": 20, "cells": [{"x": [0, 50], "y": [0, 20], "text": "[q.A] [S] [VAR]"}]}
    %1
  ]
})")
        .arg(extraBand);
}

TEST(TemplateLoader, AcceptsTheBaseFixture)
{
    const TReportTemplate t = Tpl(WithBand({}));
    // The JSON gives no name, orientation or margins, so the checks down to the margins show what
    // a template gets without them.
    EXPECT_EQ(t.name, "testRep");
    EXPECT_FALSE(t.landscape);
    EXPECT_EQ(t.marginsMm, QMarginsF(10, 10, 10, 10));
    ASSERT_EQ(t.bands.size(), 1u);
    EXPECT_EQ(t.aggregates.front().scope, "G");
}

struct TBadCase
{
    const char* label;
    QString json;
    // Matched as UTF-8, since some fragments are Cyrillic. One-letter names are sought with their
    // quotes, "\"H\"" and not "H", because a bare letter could match some other word of the
    // message.
    const char* mustMention;
};

TEST(TemplateLoader, ErrorsNameTheTemplateAndTheFault)
{
    // The cases built with replace() depend on the exact spelling of the base JSON. If that text
    // is reworded, nothing is replaced, the sound template loads, and the case reports "no error".
    const std::vector<TBadCase> cases = {
        {"unknown band kind", WithBand(R"(, {"kind": "pageFooter", "height": 10})"), "pageFooter"},
        {"unknown source in a cell",
         WithBand(R"(, {"kind": "detailFooter", "height": 10, "cells": [{"x": [0,1], "y": [0,1], "text": "[x.A]"}]})"),
         "\"x\""},
        {"unknown field in a cell",
         WithBand(
             R"(, {"kind": "detailFooter", "height": 10, "cells": [{"x": [0,1], "y": [0,1], "text": "[:<r>q.A + q.ZZZ]"}]})"),
         "ZZZ"},
        {"unknown field in a condition",
         WithBand(
             R"(, {"kind": "title", "height": 10, "cells": [{"x": [0,1], "y": [0,1], "when": {"condition": "q.NOPE = \"Да\"", "background": "silver"}}]})"),
         "NOPE"},
        {"unknown source of a detail band",
         QStringLiteral(R"({"bands": [{"kind": "detail", "source": "nowhere", "height": 5}]})"), "nowhere"},
        {"unknown group", WithBand(R"(, {"kind": "groupFooter", "group": "H", "height": 10})"), "\"H\""},
        {"unknown cell key",
         WithBand(R"(, {"kind": "title", "height": 10, "cells": [{"x": [0,1], "y": [0,1], "colour": "red"}]})"),
         "colour"},
        {"bad alignment",
         WithBand(R"(, {"kind": "title", "height": 10, "cells": [{"x": [0,1], "y": [0,1], "align": "middle"}]})"),
         "middle"},
        {"bad borders",
         WithBand(R"(, {"kind": "title", "height": 10, "cells": [{"x": [0,1], "y": [0,1], "borders": "lx"}]})"), "lx"},
        {"unclosed bracket",
         WithBand(R"(, {"kind": "title", "height": 10, "cells": [{"x": [0,1], "y": [0,1], "text": "[q.A"}]})"), "[q.A"},
        {"two detail bands", WithBand(R"(, {"kind": "detail", "source": "q", "height": 10})"), "detail"},
        {"three columns",
         QStringLiteral(
             R"({"sources": {"q": {}}, "bands": [{"kind": "detail", "source": "q", "height": 5, "columns": 3}]})"),
         "колонки"},
        {"no detail band", QStringLiteral(R"({"bands": []})"), "нет полосы данных"},
        {"aggregate on an unknown source",
         QStringLiteral(
             R"({"sources": {"q": {"fields": ["B"]}}, "aggregates": [{"name": "T", "expr": "q.B", "source": "zz"}],
                            "bands": [{"kind": "detail", "source": "q", "height": 5}]})"),
         "zz"},
        {"aggregate of an unknown field",
         WithBand({}).replace(QStringLiteral("\"expr\": \"q.B\""), QStringLiteral("\"expr\": \"q.C\"")), "\"C\""},
        {"group key of an unknown source",
         WithBand({}).replace(QStringLiteral("\"key\": \"q.A\""), QStringLiteral("\"key\": \"w.A\"")), "\"w\""},
        {"unknown orientation", QStringLiteral(R"({"orientation": "sideways", "bands": []})"), "sideways"},
        {"not JSON", QStringLiteral("{ bands: "), "JSON"},
        {"another name inside", QStringLiteral(R"({"name": "otherRep", "bands": []})"), "otherRep"},
    };
    for (const TBadCase& c : cases) {
        try {
            // The name passed here is what the message must quote. In the last case the JSON calls
            // itself otherRep, so its message has to hold both names.
            Tpl(c.json, QStringLiteral("brokenRep"));
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << c.label << ": no error";
        } catch (const ETemplateError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"brokenRep\""))) << c.label << ": " << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.mustMention))) << c.label << ": " << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\n\nInfo: TemplateLoader:"))) << c.label;
            EXPECT_EQ(e.ClassName(), "ETemplateError");
        }
    }
}

TEST(TemplateLoader, ResourceTemplatesLoad)
{
    const QStringList names = TTemplateLoader::Names();
    EXPECT_TRUE(names.contains("percRep"));
    EXPECT_TRUE(names.contains("debitorsRep"));
    EXPECT_NO_THROW(TTemplateLoader::CheckAll());

    const TReportTemplate perc = TTemplateLoader::Load("percRep");
    EXPECT_TRUE(perc.landscape);
    // QMarginsF takes left, top, right, bottom: only the bottom margin is 13.
    EXPECT_EQ(perc.marginsMm, QMarginsF(10, 10, 10, 13));
    EXPECT_TRUE(perc.previewEditing);
    const TBand* detail = perc.FindBand(TBandKind::Detail);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->columns, 2);
    EXPECT_EQ(detail->source, "myDS");
    ASSERT_EQ(detail->cells.size(), 8u);
    for (const TCell& c : detail->cells) {
        // Fatal, so a cell without a condition stops the test here, before its look is compared.
        ASSERT_TRUE(c.condition.has_value());
        EXPECT_EQ(c.conditionalLook.background, QColor("silver"));
    }

    const TReportTemplate deb = TTemplateLoader::Load("debitorsRep");
    EXPECT_FALSE(deb.landscape);
    EXPECT_FALSE(deb.showProgress);
    EXPECT_FALSE(deb.previewEditing);
    // FindBand answers null for a kind of band the template lacks.
    EXPECT_EQ(deb.FindBand(TBandKind::Title), nullptr);
    EXPECT_TRUE(deb.FindBand(TBandKind::DetailHeader)->repeat);
    EXPECT_TRUE(deb.FindBand(TBandKind::Detail)->growing);
}

TEST(TemplateLoader, MissingTemplateIsAnError)
{
    try {
        TTemplateLoader::Load("noSuchRep");
        FAIL();
    } catch (const ETemplateError& e) {
        EXPECT_TRUE(e.Message().contains("noSuchRep"));
    }
}

} // namespace
