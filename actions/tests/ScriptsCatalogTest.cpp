// Catalog decoding and the validation every catalog passes before use.
#include "actions/ScriptsCatalog.h"

#include "platform/testing/Printers.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace lumivex;

namespace {

// Sixty-four hex digits, the form validation accepts. Validation looks at the catalog alone, so
// the digest need not match real content.
const QString digest = QString(64, QLatin1Char('a'));

// Builds an entry that passes in an actions catalog; a rules catalog needs the segment
// "rule-scripts". Slashes are left out of the percent-encoding, so "Timer.app/Contents/Info.plist"
// keeps its folders in the address while a space in "Idle Check/check.sh" becomes %20.
ScriptContentFile file(const QString& path, qint64 bytes = 10, const QString& segment = "scripts") {
    return {path, "https://www.zarvo.com/lumivex/" + segment + "/assets/" + QString::fromUtf8(QUrl::toPercentEncoding(path, "/")),
            bytes, digest, false};
}

// Sets just the four fields the rules below are tried on. The other fields keep their defaults, so
// those defaults must stay valid for the "valid" rows to hold.
DownloadableScript script(const QString& id, const QString& filename, const QString& installationPath,
                          QList<ScriptContentFile> files) {
    DownloadableScript s;
    s.id = id;
    s.filename = filename;
    s.installationPath = installationPath;
    s.files = std::move(files);
    return s;
}

// Leaves schemaVersion and catalogRevision at their defaults, which must pass validation; the rows
// that test those two fields overwrite them afterwards.
ScriptsCatalog catalogWith(QList<DownloadableScript> scripts) {
    ScriptsCatalog c;
    c.scripts = std::move(scripts);
    return c;
}

// Folds both outcomes into one string so that a table row can hold either. A result that holds no
// ActionError reads as "valid", and a failure reads as its exact message.
QString verdict(ScriptCatalogKind kind, const ScriptsCatalog& catalog) {
    const auto result = ScriptsCatalog::validate(kind, catalog);
    if (const auto* error = std::get_if<ActionError>(&result)) return error->description;
    return QStringLiteral("valid");
}

}  // namespace

TEST(ScriptsCatalogValidation, RulesAndTheirMessages) {
    const auto clock = script("1", "Break Actions/Clock.scpt", "Clock.scpt", {file("Clock.scpt")});
    struct Case {
        const char* name;
        // Builds the catalog when the row runs. Rows that capture by reference use the local clock
        // script, which outlives them because the loop runs inside this test.
        std::function<ScriptsCatalog()> make;
        ScriptCatalogKind kind;
        const char* expected;
    };
    const auto actions = ScriptCatalogKind::actions;
    const auto rules = ScriptCatalogKind::rules;
    const Case cases[] = {
        {"empty catalog", [] { return ScriptsCatalog{}; }, actions, "valid"},
        {"one script", [&] { return catalogWith({clock}); }, actions, "valid"},
        {"schema 2", [&] { auto c = catalogWith({clock}); c.schemaVersion = 2; return c; }, actions, "Invalid scripts catalog."},
        {"revision 0", [&] { auto c = catalogWith({clock}); c.catalogRevision = 0; return c; }, actions, "Invalid scripts catalog."},
        {"501 scripts", [&] {
             QList<DownloadableScript> many;
             // Gives i from 0 to 500, so 501 entries. Each has its own id, filename and
             // installation path, so no clash between entries can cause the refusal and the count
             // is what differs from a valid catalog.
             for (int i = 0; i < 501; ++i)
                 many << script(QString::number(i), QString("Break Actions/s%1.scpt").arg(i), QString("s%1.scpt").arg(i),
                                {file(QString("s%1.scpt").arg(i))});
             return catalogWith(many);
         }, actions, "Invalid scripts catalog."},
        {"shared installation path", [&] {
             // The ids and filenames differ and just the installation path is shared. Other.scpt
             // is also not among its own files, which alone would give the runnable content
             // message, so the expected text shows that the shared path is reported first.
             auto other = script("2", "Break Actions/Other.scpt", "Clock.scpt", {file("Clock.scpt")});
             return catalogWith({clock, other});
         }, actions, "Invalid scripts catalog."},
        {"other kind's folder", [] { return catalogWith({script("1", "Rules/x.scpt", "x.scpt", {file("x.scpt")})}); }, actions, "Invalid script entry."},
        {"other kind's extension", [] { return catalogWith({script("1", "Break Actions/x.sh", "x.sh", {file("x.sh")})}); }, actions, "Invalid script entry."},
        {"rules shell script", [] { return catalogWith({script("1", "Rules/x.sh", "x.sh", {file("x.sh", 1, "rule-scripts")})}); }, rules, "valid"},
        {"extension case counts", [] { return catalogWith({script("1", "Rules/x.SH", "x.SH", {file("x.SH", 1, "rule-scripts")})}); }, rules, "Invalid script entry."},
        {"installation path with a slash", [] { return catalogWith({script("1", "Break Actions/x.scpt", "Tools/x.scpt", {file("Tools/x.scpt")})}); }, actions, "Invalid script entry."},
        {"hidden installation path", [] { return catalogWith({script("1", "Break Actions/.hidden.scpt", ".hidden.scpt", {file(".hidden.scpt")})}); }, actions, "Invalid script entry."},
        {"no files", [] { return catalogWith({script("1", "Break Actions/x.scpt", "x.scpt", {})}); }, actions, "Invalid script entry."},
        {"bundle provided by files inside it", [] {
             // No file entry is named Timer.app itself. Files below that folder are enough to
             // provide a bundle as the runnable item.
             return catalogWith({script("1", "Break Actions/Timer.app", "Timer.app",
                                        {file("Timer.app/Contents/Info.plist"), file("Timer.app/Contents/MacOS/Timer")})});
         }, actions, "valid"},
        {"rule folder script", [] {
             // The installation path is the folder, while the filename without "Rules/" is the
             // script inside it. The runnable file may thus lie deeper than the installed item, as
             // long as it is within it.
             return catalogWith({script("1", "Rules/Idle Check/check.sh", "Idle Check", {file("Idle Check/check.sh", 1, "rule-scripts")})});
         }, rules, "valid"},
        {"runnable file not downloaded", [] { return catalogWith({script("1", "Break Actions/x.scpt", "x.scpt", {file("other.scpt")})}); }, actions, "The script is missing its runnable content."},
        {"runnable outside installation", [] { return catalogWith({script("1", "Break Actions/x.scpt", "y.scpt", {file("y.scpt")})}); }, actions, "The script is missing its runnable content."},
        {"http address", [] {
             auto s = script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt")});
             // Changes the scheme alone, so host and path still match and cannot be the reason for
             // the refusal.
             s.files[0].url.replace("https:", "http:");
             return catalogWith({s});
         }, actions, "Invalid script content file."},
        {"other host", [] {
             auto s = script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt")});
             // Keeps https and a valid asset path, leaving the host as the one difference.
             s.files[0].url = "https://example.org/lumivex/scripts/assets/x.scpt";
             return catalogWith({s});
         }, actions, "Invalid script content file."},
        {"outside assets", [] {
             auto s = script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt")});
             // Right host and site folder, but without the "assets" part that the address must
             // contain.
             s.files[0].url = "https://www.zarvo.com/lumivex/scripts/x.scpt";
             return catalogWith({s});
         }, actions, "Invalid script content file."},
        {"rules asset path of actions", [] { return catalogWith({script("1", "Rules/x.sh", "x.sh", {file("x.sh")})}); }, rules, "Invalid script content file."},
        {"largest file", [] { return catalogWith({script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt", 25'000'000)})}); }, actions, "valid"},
        {"file too large", [] { return catalogWith({script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt", 25'000'001)})}); }, actions, "Invalid script content file."},
        {"negative size", [] { return catalogWith({script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt", -1)})}); }, actions, "Invalid script content file."},
        {"four largest files", [] {
             QList<ScriptContentFile> files;
             // Four files of 25,000,000 bytes come to 100,000,000 in total, which is still
             // accepted.
             for (int i = 0; i < 4; ++i) files << file(QString("x.app/%1").arg(i), 25'000'000);
             return catalogWith({script("1", "Break Actions/x.app", "x.app", files)});
         }, actions, "valid"},
        {"five largest files", [] {
             QList<ScriptContentFile> files;
             // Each file is within the limit for one file, but together they make 125,000,000
             // bytes. That is why the message is about the total and not about a content file.
             for (int i = 0; i < 5; ++i) files << file(QString("x.app/%1").arg(i), 25'000'000);
             return catalogWith({script("1", "Break Actions/x.app", "x.app", files)});
         }, actions, "Script content is too large."},
        {"short digest", [] {
             auto s = script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt")});
             // Leaves 63 digits.
             s.files[0].sha256.chop(1);
             return catalogWith({s});
         }, actions, "Invalid script content file."},
        {"digest with g", [] {
             auto s = script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt")});
             // The length stays 64, so the character check has to catch this one.
             s.files[0].sha256[3] = QLatin1Char('g');
             return catalogWith({s});
         }, actions, "Invalid script content file."},
        {"upper-case digest", [] {
             auto s = script("1", "Break Actions/x.scpt", "x.scpt", {file("x.scpt")});
             // Hex digits count in either case, so code that compares digests has to ignore case
             // as well.
             s.files[0].sha256 = QString(64, QLatin1Char('F'));
             return catalogWith({s});
         }, actions, "valid"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed name
    // tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(verdict(c.kind, c.make()), c.expected) << c.name;
}

TEST(ScriptsCatalogDecoding, RequiredKeysAndTypesAreChecked) {
    // Holds an unknown key, "extra", and a null description, both of which decoding tolerates. The
    // two-digit sha256 would be refused by validate, yet decode accepts it: the rule on digest
    // length is applied later, not while decoding.
    const QByteArray good = R"({"schemaVersion":1,"catalogRevision":3,"extra":true,"scripts":[{"id":"c","filename":"Break Actions/c.scpt",
        "installationPath":"c.scpt","description":null,"author":"Me","files":[{"path":"c.scpt","url":"https://www.zarvo.com/lumivex/scripts/assets/c.scpt",
        "byteCount":4,"sha256":"00","executable":true}]}]})";
    const auto decoded = ScriptsCatalog::decode(good);
    // Has to stop the test on failure, because std::get on the wrong alternative throws.
    ASSERT_TRUE(std::holds_alternative<ScriptsCatalog>(decoded));
    const auto& catalog = std::get<ScriptsCatalog>(decoded);
    EXPECT_EQ(catalog.catalogRevision, 3);
    EXPECT_EQ(catalog.scripts[0].author, QString("Me"));
    // A JSON null reads as an unset value, not as an empty string.
    EXPECT_FALSE(catalog.scripts[0].description);
    EXPECT_TRUE(catalog.scripts[0].files[0].executable);
    // Encoding and decoding again must give an equal catalog, so a field added to one side and not
    // the other shows up here if the sample sets it and equality compares it.
    EXPECT_EQ(std::get<ScriptsCatalog>(ScriptsCatalog::decode(catalog.encode())), catalog);

    // In order: an array instead of an object, a missing catalogRevision, a schemaVersion given as
    // a string, and a script with nothing but an id. Each must come back as an error and not as a
    // catalog filled with defaults.
    for (const QByteArray& bad : {QByteArray("[]"), QByteArray(R"({"schemaVersion":1,"scripts":[]})"),
                                  QByteArray(R"({"schemaVersion":"1","catalogRevision":1,"scripts":[]})"),
                                  QByteArray(R"({"schemaVersion":1,"catalogRevision":1,"scripts":[{"id":"x"}]})")})
        EXPECT_TRUE(std::holds_alternative<ActionError>(ScriptsCatalog::decode(bad))) << bad.constData();
}
