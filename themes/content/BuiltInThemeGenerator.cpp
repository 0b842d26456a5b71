/*
 * Turns a theme that is only a list of pictures or texts into one HTML page. The theme's info is
 * read into a configuration object, with defaults standing in for settings that are missing or of
 * the wrong type. That object becomes JSON made fit for a script and is set between two fixed
 * halves of a page. The page's own script then does the showing, cycling and fitting, and posts
 * the index of an ordered theme back under the state key. The first item is looked up under the
 * same key, so the key must be formed alike for reading and for storing.
 */
#include "themes/content/BuiltInThemeGenerator.h"

#include "platform/RandomSource.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace lumivex {
namespace {

// The page up to the point where the configuration goes in. It ends inside a statement, after
// "const config=", and pageTail opens with the semicolon, so what goes between them has to be one
// complete JavaScript expression. The two images lie on top of each other through their absolute
// position and start at opacity 0, so changing the picture is a matter of moving the "visible"
// class from one to the other.
const char pageHead[] = R"HTML(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<style>
html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; background: transparent; }
body { font-family: -apple-system, BlinkMacSystemFont, 'Helvetica Neue', sans-serif; }
#stage { width: 100vw; height: 100vh; display: grid; place-items: center; overflow: hidden; }
#imageContainer, #textContainer { width: 100vw; height: 100vh; display: grid; place-items: center; }
#imageContainer { position: relative; }
#imageContainer img { display: block; object-position: center center; position: absolute; inset: 0; margin: auto;
  opacity: 0; transform: translateX(0) scale(1); transition: opacity 0.35s ease, transform 0.35s ease; }
#imageContainer img.visible { opacity: 1; }
#textContainer { padding: 6vh 6vw; box-sizing: border-box; align-content: center; justify-content: center; }
#text { text-align: center; white-space: pre-wrap; overflow-wrap: anywhere; word-break: break-word; line-height: 1.1; }
</style>
</head>
<body>
<div id="stage"></div>
<script>
const config=)HTML";

// Pictures alternate between two img elements: a new one is loaded in a separate Image first and
// only then put in the hidden slot, so a picture that fails to load leaves the old one standing.
// The text size is found by halving the range from 1 to 40 percent of the window height (at least
// 36): a window 1000 high starts with 1 to 400 and tries 200. With no panel reported, its band
// ends at 500 + 82 - 16 = 566. The index is posted only when the order is "ordered", once the item
// is in place.
const char pageTail[] = R"HTML(;
(function () {
  "use strict";
  const stage = document.getElementById("stage");
  const transitionRule = "opacity 0.35s ease, transform 0.35s ease";
  const systemFonts = "-apple-system, BlinkMacSystemFont, Helvetica Neue, sans-serif";
  const isImage = config.kind === "image";
  const imageURLs = config.imageURLs || [];
  const texts = config.texts || [];
  const items = isImage ? imageURLs : texts;
  let activeSlot = 0;

  function nextIndex(list, current) {
    if (list.length === 0) return -1;
    if (config.order === "random") return Math.floor(Math.random() * list.length);
    return (current + 1) % list.length;
  }

  function reportIndex(index) {
    if (config.order !== "ordered" || !config.stateKey) return;
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = handlers && handlers.setLumivexThemeSequence;
    if (!handler) return;
    handler.postMessage({ key: config.stateKey, index: index, count: isImage ? imageURLs.length : texts.length });
  }

  function ensureImageContainer() {
    if (document.getElementById("imageContainer")) return;
    const container = document.createElement("div");
    container.id = "imageContainer";
    for (const id of ["themeImageA", "themeImageB"]) {
      const image = document.createElement("img");
      image.id = id;
      image.alt = "Theme image";
      container.appendChild(image);
    }
    stage.replaceChildren(container);
  }

  function layoutImage(image) {
    const style = image.style;
    if (config.scaleMode === "fill" || config.scaleMode === "fit") {
      style.maxWidth = "";
      style.maxHeight = "";
      style.width = "100vw";
      style.height = "100vh";
      style.objectFit = config.scaleMode === "fill" ? "cover" : "contain";
    } else {
      style.maxWidth = config.scaleValue + "vw";
      style.maxHeight = config.scaleValue + "vh";
      style.width = "auto";
      style.height = "auto";
      style.objectFit = "contain";
    }
  }

  function runTransition(current, next) {
    const kind = config.imageTransition || "crossfade";
    next.classList.remove("visible");
    current.style.transform = "translateX(0) scale(1)";
    next.style.transform = "translateX(0) scale(1)";
    if (kind === "show") {
      current.classList.remove("visible");
      next.style.transition = "none";
      next.classList.add("visible");
      setTimeout(function () { next.style.transition = transitionRule; }, 0);
    } else if (kind === "slide" || kind === "zoom") {
      const slide = kind === "slide";
      next.style.transform = slide ? "translateX(8vw) scale(1)" : "translateX(0) scale(1.06)";
      requestAnimationFrame(function () {
        next.classList.add("visible");
        next.style.transform = "translateX(0) scale(1)";
        current.classList.remove("visible");
        current.style.transform = slide ? "translateX(-8vw) scale(1)" : "translateX(0) scale(0.96)";
      });
    } else {
      requestAnimationFrame(function () {
        next.classList.add("visible");
        current.classList.remove("visible");
      });
    }
  }

  function renderImage(index) {
    if (index < 0 || index >= imageURLs.length) return;
    ensureImageContainer();
    const url = imageURLs[index];
    const current = document.getElementById(activeSlot === 0 ? "themeImageA" : "themeImageB");
    const next = document.getElementById(activeSlot === 0 ? "themeImageB" : "themeImageA");
    if (current.getAttribute("data-url") === url && current.classList.contains("visible")) {
      reportIndex(index);
      return;
    }
    const loader = new Image();
    loader.onload = function () {
      next.src = url;
      next.setAttribute("data-url", url);
      layoutImage(next);
      runTransition(current, next);
      activeSlot = 1 - activeSlot;
      reportIndex(index);
    };
    loader.src = url;
  }

  // The box the drawn lines take (not the element's, which a long word overflows).
  function drawnBounds(text) {
    const range = document.createRange();
    range.selectNodeContents(text);
    return range.getBoundingClientRect();
  }

  function placeText(container, offsetX, offsetY) {
    const offset = config.textVerticalOffset;
    const moved = offset ? offset + "vh" : "0px";
    container.style.transform = offsetX || offsetY
      ? "translate(" + offsetX + "px, calc(" + moved + " + " + offsetY + "px))"
      : "translateY(" + moved + ")";
  }

  // The band of the window the text keeps to: beside the break's control panel as the window
  // reports it (its place and size change with a message card, a screen and the user), the larger
  // of the room above and below it, with a little space. Until it is reported, the panel is taken
  // where it first shows: centred, its top edge 82 pixels below the middle.
  const panelRoom = 16;
  function clearBand() {
    const width = window.innerWidth;
    const height = window.innerHeight;
    const panel = window.lumivexPanel;
    if (panel && panel.width > 0 && panel.height > 0 && panel.left < width && panel.left + panel.width > 0 &&
        panel.top < height && panel.top + panel.height > 0) {
      const above = { top: 0, bottom: Math.max(1, panel.top - panelRoom) };
      const below = { top: Math.min(height - 1, panel.top + panel.height + panelRoom), bottom: height };
      return above.bottom - above.top >= below.bottom - below.top ? above : below;
    }
    return { top: 0, bottom: Math.max(1, Math.min(height, height / 2 + 82 - panelRoom)) };
  }

  // The largest whole-pixel size at which the text fits its container (never below 12 pixels for
  // that) and every line fits the window clear of the control panel; then the text is moved only
  // as far as needed to keep every line there, whatever the scale and the offset.
  function fitText() {
    const container = document.getElementById("textContainer");
    const text = document.getElementById("text");
    if (!container || !text) return;
    placeText(container, 0, 0);
    const band = clearBand();
    const fits = function (size) {
      text.style.fontSize = size + "px";
      const inContainer = text.scrollWidth <= container.clientWidth && text.scrollHeight <= container.clientHeight;
      const drawn = drawnBounds(text);
      return (size <= 12 || inContainer) && drawn.width <= window.innerWidth && drawn.height <= band.bottom - band.top;
    };
    let low = 1;
    let high = Math.max(36, Math.floor(window.innerHeight * 0.4));
    let best = 1;
    while (low <= high) {
      const middle = Math.floor((low + high) / 2);
      if (fits(middle)) {
        best = middle;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    text.style.fontSize = best + "px";
    const drawn = drawnBounds(text);
    const shift = function (start, end, from, to) {
      if (start < from) return from - start;
      if (end > to) return to - end;
      return 0;
    };
    placeText(container, shift(drawn.left, drawn.right, 0, window.innerWidth),
              shift(drawn.top, drawn.bottom, band.top, band.bottom));
  }

  function renderText(index) {
    if (index < 0 || index >= texts.length) return;
    const container = document.createElement("div");
    container.id = "textContainer";
    const text = document.createElement("div");
    text.id = "text";
    container.appendChild(text);
    stage.replaceChildren(container);
    container.style.width = config.scaleValue + "vw";
    container.style.height = config.scaleValue + "vh";
    text.style.color = config.foregroundColor || "#FFFFFF";
    // Quoted: a family's name may hold digits, brackets or quotes of its own.
    const generic = ["serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"].includes(config.fontName);
    const chosenFont = !config.fontName ? ""
      : generic ? config.fontName + ", "
      : "\"" + config.fontName.replace(/["\\]/g, "\\$&") + "\", ";
    text.style.fontFamily = chosenFont + systemFonts;
    text.textContent = texts[index];
    text.style.hyphens = "none";
    text.style.wordBreak = "normal";
    text.style.overflowWrap = "normal";
    fitText();
    reportIndex(index);
  }

  function render(index) {
    if (isImage) renderImage(index); else renderText(index);
  }

  let current = -1;
  if (items.length > 0) current = Math.min(Math.max(config.initialIndex || 0, 0), items.length - 1);
  render(current);
  if (config.cycleInterval > 0 && items.length > 1) {
    setInterval(function () {
      current = nextIndex(items, current);
      render(current);
    }, config.cycleInterval * 1000);
  }
  window.addEventListener("resize", function () { if (!isImage) fitText(); });
  window.addEventListener("lumivexpanel", function () { if (!isImage) fitText(); });
  // A font that arrives after the first fit draws the lines anew at other widths.
  if (document.fonts) document.fonts.addEventListener("loadingdone", function () { if (!isImage) fitText(); });
})();
</script>
</body>
</html>
)HTML";

// Takes a value only when its JSON type is exactly the one asked for; nothing is converted. A
// missing key gives an undefined value, which fails the same test as null or a wrong type. A
// "cycleInterval" written as the string "5" therefore yields the fallback 0, and the page does not
// cycle.
QJsonValue typed(const QJsonObject& object, const QString& key, QJsonValue::Type type, const QJsonValue& fallback) {
    const QJsonValue value = object.value(key);
    return value.type() == type ? value : fallback;
}

// All or nothing: a list of "a.png" and the number 3 gives an empty list, not one picture.
// Dropping single entries would shift the indexes of those after them, and the stored position
// counts by index.
QJsonArray textList(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isArray()) return {};
    for (const QJsonValue& entry : value.toArray())
        if (!entry.isString()) return {};
    return value.toArray();
}

}  // namespace

QString BuiltInThemeGenerator::webFontFamily(const QString& name) {
    // The font menu names a family that more than one foundry makes as "Family [foundry]"; the
    // web engine finds it by the family alone.
    static const QRegularExpression foundry(QStringLiteral("^(.*\\S)\\s*\\[[^\\]]*\\]$"));
    // The name is trimmed first, or a trailing space would keep the closing bracket from standing
    // at the end. Only the last bracketed part goes: "A [b] [c]" becomes "A [b]". The pattern
    // needs some text before the bracket, so a name that is nothing but "[urw]" does not match and
    // is kept whole.
    const QRegularExpressionMatch match = foundry.match(name.trimmed());
    const QString family = match.hasMatch() ? match.captured(1) : name.trimmed();
    // The desktop's own names for its default faces, which a font menu lists beside the families:
    // the page knows them by the generic family they stand for.
    static const QMap<QString, QString> generic{{QStringLiteral("sans serif"), QStringLiteral("sans-serif")},
                                                {QStringLiteral("sans"), QStringLiteral("sans-serif")},
                                                {QStringLiteral("serif"), QStringLiteral("serif")},
                                                {QStringLiteral("monospace"), QStringLiteral("monospace")},
                                                {QStringLiteral("mono"), QStringLiteral("monospace")}};
    // Lower case serves only the lookup: "Sans Serif" becomes "sans-serif", while "Nimbus Roman"
    // misses the table and comes back with its own capitals. The generic names must come out
    // exactly as the page's script lists them, in lower case, since it puts any other name in
    // quotes and the web engine would then look for a family of that name.
    return generic.value(family.toLower(), family);
}

BuiltInThemeGenerator::BuiltInThemeGenerator(QJsonObject info, QString kind, QString themeFolder)
    : info_(std::move(info)), kind_(std::move(kind)), themeFolder_(std::move(themeFolder)) {}

// The identifier comes first, so a theme that has one keeps its place when it is renamed; the name
// is used when the identifier is missing, empty or not a string. Kind "text" with identifier "abc"
// gives "ThemeSequence.text.abc". The kind is part of the key, so a picture and a text theme of
// one name do not share a position.
QString BuiltInThemeGenerator::sequenceKey() const {
    const QString identifier = info_.value(QStringLiteral("identifier")).toString();
    const QString name = identifier.isEmpty() ? info_.value(QStringLiteral("name")).toString() : identifier;
    return QStringLiteral("ThemeSequence.") + kind_ + QLatin1Char('.') + name;
}

qint64 BuiltInThemeGenerator::initialIndex(qint64 count, const QString& order, qint64 stored, RandomSource& random) {
    // This has to come before the rest: a count of 0 would divide by zero in the modulo below, and
    // count - 1 would turn into a huge unsigned bound for the random number.
    if (count <= 0) return -1;
    // The stored position may be past the end when the theme has lost items since it was saved: a
    // stored 7 with 3 items gives 7 % 3 = 1. A negative result is left for the page, which raises
    // it to 0.
    if (order == QLatin1String("ordered")) return stored % count;
    return static_cast<qint64>(random.uniform(static_cast<quint64>(count - 1)));
}

// Gathers all that the page's script reads from its config, under the same names; a key renamed
// here has to be renamed in pageTail too. Both lists are sent for either kind, and the script
// picks one by "kind".
QJsonObject BuiltInThemeGenerator::configuration(const UserDefaults& defaults, RandomSource& random) const {
    using T = QJsonValue::Type;
    // A scale that is missing or not an object is treated as an empty one, so mode and value both
    // fall back, to "fit" and 60. Within an object each falls back by itself.
    const QJsonValue scaleValue = info_.value(QStringLiteral("scale"));
    const QJsonObject scale = scaleValue.isObject() ? scaleValue.toObject() : QJsonObject();
    const QString order = typed(info_, QStringLiteral("order"), T::String, QStringLiteral("ordered")).toString();
    const QJsonArray imageNames = textList(info_, QStringLiteral("imageNames"));
    const QJsonArray texts = textList(info_, QStringLiteral("texts"));

    QJsonArray imageURLs;
    const QDir documents(themeFolder_ + QStringLiteral("/Documents"));
    // The names become full file addresses because the script sets them as image sources as they
    // stand. Full encoding keeps a name with special characters in one piece: "a b#1.png" ends in
    // "a%20b%231.png", where a bare # would cut the path short and start a fragment.
    for (const QJsonValue& name : imageNames)
        imageURLs.append(QUrl::fromLocalFile(documents.path() + QLatin1Char('/') + name.toString()).toString(QUrl::FullyEncoded));

    const QString key = sequenceKey();
    // The count must be that of the list the script cycles through, as the first index is worked
    // out from it. Any kind other than "image" counts as text, both here and in the script.
    const qint64 count = kind_ == QLatin1String("image") ? imageNames.size() : texts.size();
    const qint64 first = initialIndex(count, order, defaults.integerForKey(key), random);

    // An index of -1 does no harm in an empty list: the script then keeps its own -1 and draws
    // nothing. With items present it limits the index to the range from 0 to the last one.
    return QJsonObject{
        {QStringLiteral("kind"), kind_},
        {QStringLiteral("order"), order},
        {QStringLiteral("cycleInterval"), typed(info_, QStringLiteral("cycleInterval"), T::Double, 0)},
        {QStringLiteral("scaleMode"), typed(scale, QStringLiteral("mode"), T::String, QStringLiteral("fit"))},
        {QStringLiteral("scaleValue"), typed(scale, QStringLiteral("value"), T::Double, 60)},
        {QStringLiteral("imageNames"), imageNames},
        {QStringLiteral("imageURLs"), imageURLs},
        {QStringLiteral("imageTransition"),
         typed(info_, QStringLiteral("imageTransition"), T::String, QStringLiteral("crossfade"))},
        {QStringLiteral("initialIndex"), first},
        {QStringLiteral("stateKey"), key},
        {QStringLiteral("texts"), texts},
        {QStringLiteral("textVerticalOffset"), typed(info_, QStringLiteral("textVerticalOffset"), T::Double, -18)},
        {QStringLiteral("fontName"), webFontFamily(typed(info_, QStringLiteral("fontName"), T::String, QString()).toString())},
        {QStringLiteral("foregroundColor"),
         typed(info_, QStringLiteral("foregroundColor"), T::String, QStringLiteral("#FFFFFF"))},
    };
}

std::optional<QString> BuiltInThemeGenerator::scriptLiteral(const QJsonObject& configuration) {
    const QByteArray json = QJsonDocument(configuration).toJson(QJsonDocument::Compact);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(json);
    // The check has to follow the conversion to QString above, because the decoder does its work
    // only then and has no error to report before. Bad bytes would otherwise reach the page as
    // replacement characters.
    if (decoder.hasError()) return std::nullopt;
    // Outside its strings the JSON holds none of these characters, so every one is in a text of the
    // theme: as escapes no sequence of them can end the script or open a comment in it ("<!--" and
    // "<script" together), nor a line break ends the literal.
    text.replace(QLatin1Char('<'), QStringLiteral("\\u003C"));
    // The replacements work on the finished JSON. Done on the values beforehand, their backslash
    // would itself be escaped and the page would show the escape as text. Here the script reads
    // each escape back as the character it stands for, so "a>b" is still shown as "a>b".
    text.replace(QLatin1Char('>'), QStringLiteral("\\u003E"));
    text.replace(QLatin1Char('&'), QStringLiteral("\\u0026"));
    // JSON allows this character and the next one raw inside a string, but older JavaScript
    // engines take them for line ends there.
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

// The stored position is read here but not moved; that happens later, when the page reports what
// it showed. Building the page of an ordered theme twice in a row therefore starts at the same
// item both times.
std::optional<QString> BuiltInThemeGenerator::html(const UserDefaults& defaults, RandomSource& random) const {
    const auto literal = scriptLiteral(configuration(defaults, random));
    if (!literal) return std::nullopt;
    return QString::fromUtf8(pageHead) + *literal + QString::fromUtf8(pageTail);
}

}  // namespace lumivex
