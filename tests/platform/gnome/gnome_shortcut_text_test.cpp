// The pure pieces of the GNOME custom shortcuts: a chord in GNOME's
// accelerator notation, the GVariant text gsettings prints and reads, and the
// command line the shortcut runs.

#include "core/models/hotkey_chord.h"
#include "platform/desktop_shortcut_store.h"
#include "platform/gnome/gnome_accelerator.h"
#include "platform/gnome/gvariant_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using M = HotkeyModifier;

// An unknown name is reported and then replaced by usage 0, so the null pointer is never
// dereferenced. EXPECT is used because ASSERT cannot appear in a function that returns a value.
HotkeyChord chordOn(const char* keyName, QList<HotkeyModifier> modifiers) {
    const KeyInfo* key = keyForName(QString::fromLatin1(keyName));
    EXPECT_NE(key, nullptr) << keyName;
    return HotkeyChord::create(KeyboardKey::physical(key ? key->usage : 0), modifiers);
}

struct AcceleratorCase {
    const char* key;
    QList<HotkeyModifier> modifiers;
    const char* accelerator;
};

TEST(GnomeAcceleratorTest, ChordsBecomeGtkAccelerators) {
    // Modifiers come out in the fixed order Control, Shift, Alt, Super, and one given twice
    // appears once: digit0 with control twice becomes "<Control>0". Letters are written in lower
    // case, and without modifiers only the key name remains, as in "F1".
    const AcceleratorCase cases[] = {
        {"comma", {M::control, M::shift}, "<Control><Shift>comma"},
        {"comma", {M::shift, M::control}, "<Control><Shift>comma"}, // the notation's order, not the stored one
        {"period", {M::control}, "<Control>period"},
        {"slash", {M::alt}, "<Alt>slash"},
        {"semicolon", {M::control}, "<Control>semicolon"},
        {"quote", {M::control}, "<Control>apostrophe"},
        {"backquote", {M::meta}, "<Super>grave"},
        {"bracketLeft", {M::control}, "<Control>bracketleft"},
        {"minus", {M::control, M::alt}, "<Control><Alt>minus"},
        {"keyK", {M::meta}, "<Super>k"},
        {"keyA", {M::control, M::shift, M::alt, M::meta}, "<Control><Shift><Alt><Super>a"},
        {"digit1", {M::alt}, "<Alt>1"},
        {"digit0", {M::control, M::control}, "<Control>0"},
        {"f1", {}, "F1"},
        {"f12", {M::shift}, "<Shift>F12"},
        {"f24", {M::control}, "<Control>F24"},
        {"space", {M::meta}, "<Super>space"},
        {"enter", {M::control}, "<Control>Return"},
        {"backspace", {M::alt}, "<Alt>BackSpace"},
        {"arrowUp", {M::control, M::alt}, "<Control><Alt>Up"},
        {"pageDown", {M::control}, "<Control>Page_Down"},
        {"pageUp", {M::alt}, "<Alt>Page_Up"},
        {"numpad1", {M::control}, "<Control>KP_1"},
        {"printScreen", {}, "Print"},
    };
    for (const AcceleratorCase& c : cases) {
        const Result<QString> accelerator = gnomeAccelerator(chordOn(c.key, c.modifiers));
        // ASSERT stops the test here because value() below needs a successful result.
        ASSERT_TRUE(accelerator) << c.key << ": " << accelerator.error().toStdString();
        EXPECT_EQ(accelerator.value().toStdString(), c.accelerator) << c.key;
    }
}

// The table above uses chords made by chordOn on physical keys. The program's own default chord
// must give the same text as the comma rows there.
TEST(GnomeAcceleratorTest, TheDefaultPaletteChordOnItsLogicalKey) {
    const Result<QString> accelerator = gnomeAccelerator(HotkeyChord::defaultChord());
    ASSERT_TRUE(accelerator) << accelerator.error().toStdString();
    EXPECT_EQ(accelerator.value(), QStringLiteral("<Control><Shift>comma"));
}

TEST(GnomeAcceleratorTest, ChordsGnomeCannotBindFailWithAReason) {
    struct Case {
        HotkeyChord chord;
        const char* reasonPart;
    };
    // One unsupported modifier is enough to refuse a chord, even next to a valid one such as
    // Control. A modifier key as the main key is refused too, as is a code on the keyboard page
    // that belongs to no known key.
    const Case cases[] = {
        {chordOn("keyK", {M::capsLock}), "Caps Lock"},
        {chordOn("keyK", {M::control, M::fn}), "Fn"},
        {chordOn("controlLeft", {M::shift}), "Control Left"},
        {HotkeyChord::create(KeyboardKey::physical(kHidKeyboardPage | 0xff), {{M::control}}), "Invalid keyboard key"},
    };
    for (const Case& c : cases) {
        const Result<QString> accelerator = gnomeAccelerator(c.chord);
        ASSERT_FALSE(accelerator) << c.reasonPart;
        EXPECT_TRUE(accelerator.error().contains(QLatin1StringView(c.reasonPart))) << accelerator.error().toStdString();
    }
}

TEST(GVariantTextTest, StringsAndListsPrintAsGsettingsReadsThem) {
    const std::pair<QString, const char*> strings[] = {
        {QStringLiteral("tandry-text palette"), "'tandry-text palette'"},
        {QString(), "''"},
        {QStringLiteral("it's"), "'it\\'s'"},
        {QStringLiteral("a\\b"), "'a\\\\b'"},
        {QStringLiteral("say \"hi\""), "'say \"hi\"'"},
        {QStringLiteral("two\nlines\ttab"), "'two\\nlines\\ttab'"},
        {QStringLiteral("bell\x01"), "'bell\\u0001'"},
        {QStringLiteral("Grüße"), "'Grüße'"},
    };
    for (const auto& [value, text] : strings)
        EXPECT_EQ(gvariantStringText(value).toStdString(), text);

    // An empty list must carry its type, because a bare [] does not say what it holds.
    EXPECT_EQ(gvariantStringArrayText({}), QStringLiteral("@as []"));
    EXPECT_EQ(gvariantStringArrayText({QStringLiteral("/a/"), QStringLiteral("/b'c/")}),
              QStringLiteral("['/a/', '/b\\'c/']"));
}

TEST(GVariantTextTest, ReadsWhatGsettingsPrints) {
    const std::pair<const char*, QString> strings[] = {
        {"'tandry-text palette'", QStringLiteral("tandry-text palette")},
        {"''\n", QString()},
        {"\"it's\"", QStringLiteral("it's")},
        {"'it\\'s'", QStringLiteral("it's")},
        {"'a\\\\b'", QStringLiteral("a\\b")},
        {"'\\n\\t\\u00e9\\U0001F600'", QStringLiteral("\n\té") + QString::fromUcs4(U"\U0001F600", 1)},
        {"  '<Control><Shift>comma'  \n", QStringLiteral("<Control><Shift>comma")},
    };
    for (const auto& [text, value] : strings) {
        const std::optional<QString> parsed = parseGVariantString(QString::fromUtf8(text));
        // Guards the dereference below, which needs a parsed value.
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, value) << text;
    }

    // Both spellings of an empty list are accepted. The third-last rows mix quote styles and
    // escapes within one list, and blanks may stand on either side of a comma.
    const std::pair<const char*, QStringList> lists[] = {
        {"@as []\n", {}},
        {"[]", {}},
        {"['/a/']", {QStringLiteral("/a/")}},
        {"['/a/', \"/b'c/\", '/d\\'e/']\n", {QStringLiteral("/a/"), QStringLiteral("/b'c/"), QStringLiteral("/d'e/")}},
        {" [ 'x' ,'y' ] ", {QStringLiteral("x"), QStringLiteral("y")}},
    };
    for (const auto& [text, values] : lists) {
        const std::optional<QStringList> parsed = parseGVariantStringArray(QString::fromUtf8(text));
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, values) << text;
    }
}

TEST(GVariantTextTest, MalformedTextIsRefused) {
    for (const char* text : {"", "tandry", "'open", "'a' 'b'", "'a' x", "'\\u12'"})
        EXPECT_FALSE(parseGVariantString(QString::fromUtf8(text))) << text;
    // Refused as well are a comma with nothing after it, a type prefix without a list, and a lone
    // string where a list is expected.
    for (const char* text : {"", "['a'", "['a' 'b']", "[a]", "['a',]", "['a'] x", "@as", "@as ['a'", "'a'"})
        EXPECT_FALSE(parseGVariantStringArray(QString::fromUtf8(text))) << text;
}

TEST(GVariantTextTest, PrintedTextReadsBackUnchanged) {
    const QStringList values{QStringLiteral("plain"), QStringLiteral("it's \"both\" \\ kinds"),
                             QStringLiteral("line\nbreak"), QStringLiteral("ünïcödé"), QString()};
    // The reader's optional is compared directly, so a refusal counts as a mismatch without being
    // dereferenced.
    for (const QString& value : values)
        EXPECT_EQ(parseGVariantString(gvariantStringText(value)), value) << value.toStdString();
    EXPECT_EQ(parseGVariantStringArray(gvariantStringArrayText(values)), values);
}

TEST(PaletteCommandLineTest, TheBareNameWhenInstalledOnPathElseTheQuotedPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The parent folders are made first because QFile does not create them. The files stay empty;
    // only their paths matter here.
    auto makeFile = [&](const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };
    const QString installed = makeFile(QStringLiteral("usr/bin/tandry-text"));
    // A link to the installed file, to show that the comparison follows links and does not merely
    // compare path text.
    const QString link = dir.filePath(QStringLiteral("tandry-text-link"));
    ASSERT_TRUE(QFile::link(installed, link));
    const QString built = makeFile(QStringLiteral("build/src/tandry-text"));
    const QString spaced = makeFile(QStringLiteral("my build/tandry-text"));
    const QString quoted = makeFile(QStringLiteral("it's/tandry-text"));

    EXPECT_EQ(paletteCommandLine(installed, installed), QStringLiteral("tandry-text palette"));
    EXPECT_EQ(paletteCommandLine(installed, link), QStringLiteral("tandry-text palette"));
    // The program found on PATH is another file, so the bare name would start the wrong one and
    // the full path is needed. This expects no quotes, so the temporary folder's own path must not
    // need them either.
    EXPECT_EQ(paletteCommandLine(built, installed), built + QStringLiteral(" palette"));
    // An empty second argument stands for no program found on PATH.
    EXPECT_EQ(paletteCommandLine(built, QString()), built + QStringLiteral(" palette"));
    EXPECT_EQ(paletteCommandLine(spaced, installed), u'\'' + spaced + QStringLiteral("' palette"));
    // Inside single quotes a shell has no escape, so each quote closes the text, adds an escaped
    // quote and opens it again: it's becomes it'\''s.
    QString escaped = quoted;
    escaped.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    EXPECT_EQ(paletteCommandLine(quoted, QString()), u'\'' + escaped + QStringLiteral("' palette"));
}

} // namespace
