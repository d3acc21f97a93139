/*
 * Turns the JSON text of a report template into a checked TReportTemplate. Load reads the text
 * from the resources and hands it to FromJson, which fills the template in a fixed order: page
 * settings, sources, groups, aggregates, then bands with their cells. Later parts are checked
 * against the earlier ones already stored in the template, so the order of these blocks matters. A
 * TChecker goes along through the parsing helpers and turns a bad key, value or expression into an
 * ETemplateError that says where it was found. RenameField works on a finished template and keeps
 * the expression texts and their parsed forms in step.
 */
#include "reports/engine/TemplateLoader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <set>

// Stands outside the namespaces because Q_INIT_RESOURCE declares an outside function and does not
// link from within one. Load and Names call it before they touch a resource path.
static void InitReportResources()
{
    // The templates live in a static library; its resources must be registered by hand.
    Q_INIT_RESOURCE(reports);
}

namespace zalogar::report {

namespace {

const QString kResourceDir = QStringLiteral(":/reports/templates");

// Holds only the template's name, so that helpers at any depth can report an error with it. The
// readers share one pattern: an absent key gives the default where there is one, and a value of
// the wrong type fails. A JSON null counts as a wrong type, not as an absent key.
class TChecker
{
public:
    explicit TChecker(QString name) : name_(std::move(name)) {}

    // Being noreturn lets callers end a branch, or a whole function with a result, on this call
    // without a return after it.
    [[noreturn]] void Fail(const QString& what, const QString& where = {}) const
    {
        // Both arguments go into one arg call, so a "%2" inside the name is not taken for a
        // placeholder. The place is formatted apart for the same reason: the text built so far may
        // contain a "%1" from the template.
        QString msg = QStringLiteral("Шаблон отчета \"%1\": %2").arg(name_, what);
        if (!where.isEmpty())
            msg += QStringLiteral(" (%1)").arg(where);
        throw ETemplateError(msg + Z_INFO("TemplateLoader"));
    }

    // Most keys are optional, so a misspelled one would otherwise pass unnoticed and leave its
    // default in force: "fontsize" instead of "fontSize" would print at 10. The comparison is
    // case-sensitive. A key added to the format must be added to the matching list as well.
    void OnlyKeys(const QJsonObject& o, std::initializer_list<const char*> allowed, const QString& where) const
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* a : allowed)
                known = known || it.key() == QLatin1String(a);
            if (!known)
                Fail(QStringLiteral("неизвестный ключ \"%1\"").arg(it.key()), where);
        }
    }

    // Runs a parser call and returns its result, whatever its type. Only a syntax error is
    // translated, gaining the template's name and the place; other exceptions pass through
    // unchanged.
    template <class F>
    auto Parse(F&& f, const QString& where) const
    {
        try {
            return f();
        } catch (const TExprSyntaxError& e) {
            Fail(e.message, where);
        }
    }

    // Without a default the key is required: an absent value is not a double either, so it fails
    // in the same check as a wrong type.
    double Number(const QJsonObject& o, const char* key, const QString& where, std::optional<double> def = {}) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() && def)
            return *def;
        if (!v.isDouble())
            Fail(QStringLiteral("ключ \"%1\" должен быть числом").arg(QLatin1String(key)), where);
        return v.toDouble();
    }

    QString Text(const QJsonObject& o, const char* key, const QString& where, std::optional<QString> def = {}) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() && def)
            return *def;
        if (!v.isString())
            Fail(QStringLiteral("ключ \"%1\" должен быть текстом").arg(QLatin1String(key)), where);
        return v.toString();
    }

    bool Flag(const QJsonObject& o, const char* key, const QString& where, bool def) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isBool())
            Fail(QStringLiteral("ключ \"%1\" должен быть true или false").arg(QLatin1String(key)), where);
        return v.toBool();
    }

    // The key is required: a missing key or a value that is not an array becomes an empty array
    // and fails the size check. The order of the two numbers is left to the caller.
    std::pair<double, double> Range(const QJsonObject& o, const char* key, const QString& where) const
    {
        const QJsonArray a = o.value(QLatin1String(key)).toArray();
        if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble())
            Fail(QStringLiteral("ключ \"%1\" должен быть парой чисел [от, до]").arg(QLatin1String(key)), where);
        return {a[0].toDouble(), a[1].toDouble()};
    }

    QColor Color(const QString& s, const QString& where) const
    {
        const QColor c = QColor::fromString(s);
        if (!c.isValid())
            Fail(QStringLiteral("неизвестный цвет \"%1\"").arg(s), where);
        return c;
    }

    // Looks the fields up in the sources already stored in t, so it must run after these are
    // filled. It compares with the field list declared in the template; the database is not asked.
    void CheckTerms(const std::vector<TTerm>& terms, const TReportTemplate& t, const QString& where) const
    {
        for (const TTerm& term : terms) {
            if (term.kind != TTerm::Kind::Field)
                continue; // an aggregate value or a variable answered by the window
            const TSourceDecl* src = t.FindSource(term.source);
            if (!src)
                Fail(QStringLiteral("неизвестный источник данных \"%1\"").arg(term.source), where);
            if (!src->fields.contains(term.name))
                Fail(QStringLiteral("неизвестное поле \"%1\" источника данных \"%2\"").arg(term.name, term.source),
                     where);
        }
    }

private:
    QString name_;
};

THAlign ParseHAlign(const TChecker& c, const QString& s, const QString& where)
{
    if (s == QLatin1String("left"))
        return THAlign::Left;
    if (s == QLatin1String("center"))
        return THAlign::Center;
    if (s == QLatin1String("right"))
        return THAlign::Right;
    c.Fail(QStringLiteral("неизвестное выравнивание \"%1\"").arg(s), where);
}

TVAlign ParseVAlign(const TChecker& c, const QString& s, const QString& where)
{
    if (s == QLatin1String("top"))
        return TVAlign::Top;
    if (s == QLatin1String("center"))
        return TVAlign::Center;
    if (s == QLatin1String("bottom"))
        return TVAlign::Bottom;
    c.Fail(QStringLiteral("неизвестное вертикальное выравнивание \"%1\"").arg(s), where);
}

// Adds up one bit per letter, so "lt" gives Left | Top, the order of letters does not matter and a
// repeated one changes nothing. The words are tested first, because the loop would refuse the "a"
// of "all". An empty text gives no borders, like "none".
unsigned ParseBorders(const TChecker& c, const QString& s, const QString& where)
{
    if (s == QLatin1String("all"))
        return unsigned(TBorder::All);
    if (s == QLatin1String("none"))
        return 0;
    unsigned b = 0;
    for (QChar ch : s) {
        switch (ch.unicode()) {
        case 'l':
            b |= unsigned(TBorder::Left);
            break;
        case 't':
            b |= unsigned(TBorder::Top);
            break;
        case 'r':
            b |= unsigned(TBorder::Right);
            break;
        case 'b':
            b |= unsigned(TBorder::Bottom);
            break;
        default:
            c.Fail(QStringLiteral("неизвестные рамки \"%1\" (допустимы all, none или буквы ltrb)").arg(s), where);
        }
    }
    return b;
}

TBandKind ParseBandKind(const TChecker& c, const QString& s, const QString& where)
{
    static const std::pair<const char*, TBandKind> kinds[] = {
        {"title", TBandKind::Title},
        {"detailHeader", TBandKind::DetailHeader},
        {"detail", TBandKind::Detail},
        {"detailFooter", TBandKind::DetailFooter},
        {"groupHeader", TBandKind::GroupHeader},
        {"groupFooter", TBandKind::GroupFooter},
    };
    for (const auto& [n, k] : kinds)
        if (s == QLatin1String(n))
            return k;
    c.Fail(QStringLiteral("неизвестный вид полосы \"%1\"").arg(s), where);
}

// Reads one cell without knowing the template's sources; FromJson checks the fields its
// expressions name once the cell is returned.
TCell ParseCell(const TChecker& c, const QJsonObject& o, const QString& where)
{
    c.OnlyKeys(o, {"x", "y", "text", "align", "valign", "borders", "wrap", "background", "fontSize", "bold", "when"},
               where);
    TCell cell;
    const auto [x1, x2] = c.Range(o, "x", where);
    const auto [y1, y2] = c.Range(o, "y", where);
    // Equal edges pass, so a cell of zero width or height is allowed; [50, 20] is refused.
    if (x2 < x1 || y2 < y1)
        c.Fail(QStringLiteral("прямоугольник ячейки задан наоборот"), where);
    cell.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    // A single string is one line, an array is one line per element, and an absent key leaves the
    // cell without lines, as for a cell with only borders or a background.
    const QJsonValue text = o.value(QLatin1String("text"));
    if (text.isString()) {
        cell.lines << text.toString();
    } else if (text.isArray()) {
        for (const QJsonValue& l : text.toArray()) {
            if (!l.isString())
                c.Fail(QStringLiteral("строки текста должны быть текстом"), where);
            cell.lines << l.toString();
        }
    } else if (!text.isUndefined()) {
        c.Fail(QStringLiteral("ключ \"text\" должен быть текстом или списком строк"), where);
    }
    // Gives one parsed entry per line, in the same order. RenameField relies on parsed[i]
    // belonging to lines[i].
    for (const QString& l : cell.lines)
        cell.parsed.push_back(c.Parse([&] { return ParseTextTemplate(l); }, where));
    cell.hAlign = ParseHAlign(c, c.Text(o, "align", where, QStringLiteral("left")), where);
    cell.vAlign = ParseVAlign(c, c.Text(o, "valign", where, QStringLiteral("top")), where);
    cell.borders = ParseBorders(c, c.Text(o, "borders", where, QStringLiteral("none")), where);
    cell.wordWrap = c.Flag(o, "wrap", where, false);
    // An empty text means the same as an absent key: the look keeps the background it was
    // constructed with.
    const QString bg = c.Text(o, "background", where, QString());
    if (!bg.isEmpty())
        cell.look.background = c.Color(bg, where);
    cell.look.fontSize = c.Number(o, "fontSize", where, 10.0);
    if (cell.look.fontSize <= 0)
        c.Fail(QStringLiteral("размер шрифта должен быть больше нуля"), where);
    cell.look.bold = c.Flag(o, "bold", where, false);
    const QJsonValue when = o.value(QLatin1String("when"));
    // A value that is not an object becomes an empty one here and then fails on the required
    // "condition".
    if (!when.isUndefined()) {
        const QJsonObject w = when.toObject();
        const QString ww = where + QStringLiteral(", условный вид");
        c.OnlyKeys(w, {"condition", "background", "fontSize", "bold"}, ww);
        const QString condText = c.Text(w, "condition", ww);
        cell.condition = c.Parse([&] { return ParseCondition(condText); }, ww);
        // The conditional look starts as a copy of the finished normal look, so this must come
        // after size and bold are read. With a bold cell of size 12 and a "when" that sets only a
        // background, the conditional look is still bold and 12.
        cell.conditionalLook = cell.look;
        const QString cbg = c.Text(w, "background", ww, QString());
        if (!cbg.isEmpty())
            cell.conditionalLook.background = c.Color(cbg, ww);
        cell.conditionalLook.fontSize = c.Number(w, "fontSize", ww, cell.look.fontSize);
        cell.conditionalLook.bold = c.Flag(w, "bold", ww, cell.look.bold);
    }
    return cell;
}

// Takes an index from zero and shows it from one: index 0 with "detail" gives: полоса 1 "detail".
QString BandWhere(int index, const QString& kind)
{
    return QStringLiteral("полоса %1 \"%2\"").arg(index + 1).arg(kind);
}

} // namespace

// Either returns a whole template or throws; the template is built in a local, so a caller gets no
// half-filled one.
TReportTemplate TTemplateLoader::FromJson(const QByteArray& json, const QString& name)
{
    // Made before parsing starts, so that even a JSON syntax error can name the template.
    TChecker c(name);
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        c.Fail(QStringLiteral("ошибка JSON в позиции %1: %2").arg(err.offset).arg(err.errorString()));
    if (!doc.isObject())
        c.Fail(QStringLiteral("шаблон должен быть объектом JSON"));
    const QJsonObject root = doc.object();
    c.OnlyKeys(root,
               {"name", "title", "orientation", "margins", "progress", "previewEditing", "sources", "groups",
                "aggregates", "bands"},
               {});

    TReportTemplate t;
    t.name = name;
    // The name inside the text is optional, but when given it must equal the one asked for. Load
    // passes the file's base name, so renaming a file means changing this key too.
    const QString declared = c.Text(root, "name", {}, name);
    if (declared != name)
        c.Fail(QStringLiteral("в файле указано другое имя \"%1\"").arg(declared));
    t.title = c.Text(root, "title", {}, QString());

    const QString orient = c.Text(root, "orientation", {}, QStringLiteral("portrait"));
    if (orient != QLatin1String("portrait") && orient != QLatin1String("landscape"))
        c.Fail(QStringLiteral("неизвестная ориентация страницы \"%1\"").arg(orient));
    t.landscape = orient == QLatin1String("landscape");
    // Landscape pages keep a wider bottom margin unless the template says otherwise.
    t.marginsMm = t.landscape ? QMarginsF(10, 10, 10, 13) : QMarginsF(10, 10, 10, 10);
    if (root.contains(QLatin1String("margins"))) {
        const QJsonObject m = root.value(QLatin1String("margins")).toObject();
        const QString w = QStringLiteral("поля страницы");
        c.OnlyKeys(m, {"left", "right", "top", "bottom"}, w);
        // Each side falls back by itself to the default chosen above: a landscape template with
        // only "left": 20 gets left 20, top 10, right 10 and bottom 13. QMarginsF takes left, top,
        // right, bottom, which is not the order of the key list.
        t.marginsMm = QMarginsF(c.Number(m, "left", w, t.marginsMm.left()), c.Number(m, "top", w, t.marginsMm.top()),
                                c.Number(m, "right", w, t.marginsMm.right()),
                                c.Number(m, "bottom", w, t.marginsMm.bottom()));
    }
    t.showProgress = c.Flag(root, "progress", {}, true);
    t.previewEditing = c.Flag(root, "previewEditing", {}, false);

    // Sources are the members of an object, so a name occurs once, and they are walked in key
    // order, not in the order of the file.
    const QJsonObject sources = root.value(QLatin1String("sources")).toObject();
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        const QString w = QStringLiteral("источник данных \"%1\"").arg(it.key());
        const QJsonObject s = it.value().toObject();
        c.OnlyKeys(s, {"kind", "fields", "master"}, w);
        TSourceDecl d;
        d.name = it.key();
        const QString kind = c.Text(s, "kind", w, QStringLiteral("query"));
        if (kind == QLatin1String("query"))
            d.kind = TSourceKind::Query;
        else if (kind == QLatin1String("event"))
            d.kind = TSourceKind::Event;
        else
            c.Fail(QStringLiteral("неизвестный вид источника данных \"%1\"").arg(kind), w);
        for (const QJsonValue& f : s.value(QLatin1String("fields")).toArray())
            d.fields << f.toString();
        d.master = c.Text(s, "master", w, QString());
        t.sources.push_back(std::move(d));
    }
    // A second pass, because a source may name a master that is stored after it: "A" with the
    // master "B" could not be resolved while "A" was being read. Only a query source may have a
    // master; on an event source it is refused even when the master exists.
    for (const TSourceDecl& d : t.sources) {
        if (d.master.isEmpty())
            continue;
        const TSourceDecl* m = t.FindSource(d.master);
        if (!m || d.kind != TSourceKind::Query)
            c.Fail(QStringLiteral("неизвестный главный источник \"%1\"").arg(d.master),
                   QStringLiteral("источник данных \"%1\"").arg(d.name));
    }

    for (const QJsonValue& gv : root.value(QLatin1String("groups")).toArray()) {
        const QJsonObject g = gv.toObject();
        const QString w = QStringLiteral("группа");
        c.OnlyKeys(g, {"name", "key"}, w);
        TGroup grp;
        grp.name = c.Text(g, "name", w);
        // The text is kept beside the parsed key because RenameField rewrites the text and parses
        // it again.
        grp.keyText = c.Text(g, "key", w);
        const QString gw = QStringLiteral("группа \"%1\"").arg(grp.name);
        grp.key = c.Parse([&] { return ParseExpr(grp.keyText); }, gw);
        std::vector<TTerm> terms;
        CollectTerms(grp.key, terms);
        c.CheckTerms(terms, t, gw);
        t.groups.push_back(std::move(grp));
    }

    for (const QJsonValue& av : root.value(QLatin1String("aggregates")).toArray()) {
        const QJsonObject a = av.toObject();
        const QString w0 = QStringLiteral("итоговое значение");
        c.OnlyKeys(a, {"name", "kind", "expr", "source", "scope"}, w0);
        TAggregate agg;
        agg.name = c.Text(a, "name", w0);
        const QString w = QStringLiteral("итоговое значение \"%1\"").arg(agg.name);
        const QString kind = c.Text(a, "kind", w, QStringLiteral("sum"));
        if (kind == QLatin1String("sum"))
            agg.kind = TAggregateKind::Sum;
        else if (kind == QLatin1String("count"))
            agg.kind = TAggregateKind::Count;
        else
            c.Fail(QStringLiteral("неизвестный вид итога \"%1\"").arg(kind), w);
        agg.exprText = c.Text(a, "expr", w, QString());
        // A count may go without an expression, and then agg.expr stays as constructed. A sum goes
        // to the parser in every case.
        if (agg.kind == TAggregateKind::Sum || !agg.exprText.isEmpty()) {
            agg.expr = c.Parse([&] { return ParseExpr(agg.exprText); }, w);
            std::vector<TTerm> terms;
            CollectTerms(agg.expr, terms);
            c.CheckTerms(terms, t, w);
        }
        agg.source = c.Text(a, "source", w);
        if (!t.FindSource(agg.source))
            c.Fail(QStringLiteral("неизвестный источник данных \"%1\"").arg(agg.source), w);
        agg.scope = c.Text(a, "scope", w, QStringLiteral("report"));
        // A total over the whole report is stored with an empty scope, which is also the default.
        // Any other word must be the name of a group, so the groups have to be read before the
        // aggregates.
        if (agg.scope == QLatin1String("report"))
            agg.scope.clear();
        else if (std::none_of(t.groups.begin(), t.groups.end(), [&](const TGroup& g) { return g.name == agg.scope; }))
            c.Fail(QStringLiteral("неизвестная группа \"%1\"").arg(agg.scope), w);
        // Tested before the new value is stored, as it would otherwise find itself.
        if (t.FindAggregate(agg.name))
            c.Fail(QStringLiteral("итоговое значение \"%1\" задано дважды").arg(agg.name));
        t.aggregates.push_back(std::move(agg));
    }

    const QJsonArray bands = root.value(QLatin1String("bands")).toArray();
    std::set<std::pair<int, QString>> seen;
    for (int i = 0; i < bands.size(); ++i) {
        const QJsonObject b = bands[i].toObject();
        // The kind is read before the other keys because it is part of the place shown in later
        // errors; until it is known, the band's number alone has to do.
        const QString kindText = c.Text(b, "kind", QStringLiteral("полоса %1").arg(i + 1));
        const QString w = BandWhere(i, kindText);
        c.OnlyKeys(b, {"kind", "height", "cells", "repeat", "growing", "visible", "source", "columns", "group"}, w);
        TBand band;
        band.kind = ParseBandKind(c, kindText, w);
        band.height = c.Number(b, "height", w);
        band.repeat = c.Flag(b, "repeat", w, false);
        band.growing = c.Flag(b, "growing", w, false);
        band.visible = c.Flag(b, "visible", w, true);
        band.source = c.Text(b, "source", w, QString());
        band.columns = int(c.Number(b, "columns", w, 1.0));
        band.group = c.Text(b, "group", w, QString());
        if (band.repeat && band.kind != TBandKind::DetailHeader)
            c.Fail(QStringLiteral("повторять на каждой странице можно только заголовок данных"), w);
        // A detail band must name a declared source. The other kinds must leave the source empty
        // and the columns at 1, so an explicit "columns": 1 is accepted on them.
        if (band.kind == TBandKind::Detail) {
            if (!t.FindSource(band.source))
                c.Fail(QStringLiteral("неизвестный источник данных \"%1\"").arg(band.source), w);
            if (band.columns != 1 && band.columns != 2)
                c.Fail(QStringLiteral("полоса данных печатается в одну или две колонки"), w);
        } else if (!band.source.isEmpty() || band.columns != 1) {
            c.Fail(QStringLiteral("источник данных и колонки задаются только у полосы данных"), w);
        }
        // Group bands must name a declared group and the others must name none. The duplicate
        // check below builds on this.
        const bool grouped = band.kind == TBandKind::GroupHeader || band.kind == TBandKind::GroupFooter;
        if (grouped &&
            std::none_of(t.groups.begin(), t.groups.end(), [&](const TGroup& g) { return g.name == band.group; }))
            c.Fail(QStringLiteral("неизвестная группа \"%1\"").arg(band.group), w);
        if (!grouped && !band.group.isEmpty())
            c.Fail(QStringLiteral("группа задается только у заголовка и итога группы"), w);
        // The pair of kind and group must be unique. Outside group bands the group is empty by
        // now, so a second title is refused, while two groups may each have a header and a footer.
        if (!seen.insert({int(band.kind), band.group}).second)
            c.Fail(QStringLiteral("полоса этого вида уже есть"), w);

        const QJsonArray cells = b.value(QLatin1String("cells")).toArray();
        for (int j = 0; j < cells.size(); ++j) {
            const QString cw = w + QStringLiteral(", ячейка %1").arg(j + 1);
            TCell cell = ParseCell(c, cells[j].toObject(), cw);
            // Gathers the terms of the text lines and of the condition's left side, so one check
            // covers both and reports the cell's number with the band.
            std::vector<TTerm> terms;
            for (const TTextTemplate& l : cell.parsed)
                CollectTerms(l, terms);
            if (cell.condition)
                CollectTerms(cell.condition->lhs, terms);
            c.CheckTerms(terms, t, cw);
            band.cells.push_back(std::move(cell));
        }
        t.bands.push_back(std::move(band));
    }
    // The other kinds of band may be left out; a template without a detail band is refused.
    if (!t.FindBand(TBandKind::Detail))
        c.Fail(QStringLiteral("нет полосы данных"));
    return t;
}

// Parses the resource anew on each call and returns a separate template, so a RenameField on one
// result does not show in the next.
TReportTemplate TTemplateLoader::Load(const QString& name)
{
    InitReportResources();
    QFile f(kResourceDir + QLatin1Char('/') + name + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        throw ETemplateError(QStringLiteral("Шаблон отчета \"%1\" не найден").arg(name) + Z_INFO("TemplateLoader"));
    return FromJson(f.readAll(), name);
}

QStringList TTemplateLoader::Names()
{
    InitReportResources();
    QStringList names;
    // chopped(5) drops ".json", so "act.json" becomes "act", the form Load expects. The names come
    // sorted.
    for (const QString& file : QDir(kResourceDir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        names << file.chopped(5);
    return names;
}

// The loaded templates are thrown away; only the checks count. The first failure ends the loop and
// reaches the caller, so templates after it are not tried.
void TTemplateLoader::CheckAll()
{
    for (const QString& n : Names())
        Load(n);
}

// Rewrites the kept texts of cells, conditions, aggregates and group keys, and parses again only
// those that changed. Both forms have to change together, or the template would show one field in
// its text and read another. It changes the given template in place.
void TTemplateLoader::RenameField(TReportTemplate& tpl, const QString& source, const QString& from, const QString& to)
{
    TChecker c(tpl.name);
    // The word boundaries keep longer names whole: with source "Q" and field "SUM", "Q.SUM"
    // matches, but "Q.SUM2", "Q.SUM_ALL" and "MYQ.SUM" do not. Escaping makes both names match
    // literally.
    const QRegularExpression term(
        QStringLiteral("\\b%1\\.%2\\b").arg(QRegularExpression::escape(source), QRegularExpression::escape(from)));
    const QString replacement = source + QLatin1Char('.') + to;
    // Keeps the rule FromJson checks, that a field used in an expression is declared by its
    // source. The old name stays in the list, and the new one is not added twice.
    for (TSourceDecl& d : tpl.sources)
        if (d.name == source && !d.fields.contains(to))
            d.fields << to;
    for (TBand& band : tpl.bands) {
        for (TCell& cell : band.cells) {
            for (qsizetype i = 0; i < cell.lines.size(); ++i) {
                if (!cell.lines[i].contains(term))
                    continue;
                cell.lines[i].replace(term, replacement);
                cell.parsed[size_t(i)] = c.Parse([&] { return ParseTextTemplate(cell.lines[i]); }, band.source);
            }
            if (cell.condition && cell.condition->source.contains(term)) {
                // The new text is built in a copy, since the condition that holds the old one is
                // replaced as a whole by the parser's result.
                const QString text = QString(cell.condition->source).replace(term, replacement);
                cell.condition = c.Parse([&] { return ParseCondition(text); }, band.source);
            }
        }
    }
    for (TAggregate& a : tpl.aggregates) {
        if (a.exprText.contains(term)) {
            a.exprText.replace(term, replacement);
            a.expr = c.Parse([&] { return ParseExpr(a.exprText); }, a.name);
        }
    }
    for (TGroup& g : tpl.groups) {
        if (g.keyText.contains(term)) {
            g.keyText.replace(term, replacement);
            g.key = c.Parse([&] { return ParseExpr(g.keyText); }, g.name);
        }
    }
}

} // namespace zalogar::report
