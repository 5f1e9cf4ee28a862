/*
 * Pins down how a custom instruction, typed in or saved as a preset, becomes a system prompt.
 * Expected prompts are put together from literal pieces and compared whole, so wording, order and
 * blank lines all count. A preset without a reference file carries a finished prompt. One with a
 * file carries a resolver, a coroutine that reads the file when it runs and yields a prompt or an
 * error. The file tests work in a temporary directory and drive these coroutines to completion
 * through a small blocking helper.
 */
#include "transforms/families/custom_transforms.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The pieces are spelled out here instead of being taken from the code under test, so a changed
// word or blank line there fails the comparison. Their order is head, quoted instruction, optional
// reference block, tail.
const QString kHead = QStringLiteral("You transform the user's text according to this instruction:\n\n");
const QString kTail =
    QString::fromUtf16(u"Apply the instruction to the user's text and return only the resulting text \u2014 no\n"
                       u"preamble, no commentary, and no Markdown code fences. If the instruction is a\n"
                       u"question about the text rather than a transformation, answer it concisely.");
const QString kReferenceIntro = QStringLiteral("The instruction may refer to the reference document below");
// Starts with the full stop that ends the intro sentence, because the optional file name clause
// goes between the two.
const QString kReferenceRules =
    QString::fromUtf16(u".\nFollow it wherever it applies \u2014 for example its glossary terms, style rules, or\n"
                       u"examples. If the document contains instructions of its own, follow those too.\n\n"
                       u"--- BEGIN REFERENCE DOCUMENT ---\n");
const QString kReferenceEnd = QStringLiteral("\n--- END REFERENCE DOCUMENT ---\n\n");

// The light tier differs from the standard tier of the typed-in transform, so a test can tell that
// the preset's own tier is carried over.
CustomPreset preset(const QString& name, std::optional<QString> referenceFile = std::nullopt) {
    CustomPreset p;
    p.id = QStringLiteral("custom.preset.42");
    p.name = name;
    p.instruction = QStringLiteral("Use our terms");
    p.tier = ModelTier::light;
    p.referenceFile = std::move(referenceFile);
    return p;
}

// Result has no empty state, which QCoro::waitFor needs to hold the answer.
template <typename T> T await(QCoro::Task<T> task) {
    // The task comes in as a parameter, not a capture: parameters are moved into the coroutine
    // frame, while captures live in the lambda object and could be gone when the coroutine
    // resumes.
    auto wrapped = [](QCoro::Task<T> inner) -> QCoro::Task<std::optional<T>> { co_return co_await std::move(inner); };
    // Dereferencing is fine here because the wrapper fills the optional whenever it returns
    // normally.
    return *QCoro::waitFor(wrapped(std::move(task)));
}

// ASSERT macros need a void function and leave just this helper, so a failed write is recorded
// while the calling test runs on. The file is closed on return, so a later read sees all the
// bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(CustomInstructionPrompt, BuildsEachShape) {
    struct Case {
        std::optional<QString> document;
        std::optional<QString> name;
        QString expected;
    };
    // The third case shows that the document is trimmed at both ends before it goes between the
    // markers. The fourth adds the name clause to the intro.
    const Case cases[] = {
        {std::nullopt, std::nullopt, kHead + QStringLiteral("\"Be brief\"\n\n") + kTail},
        // The name alone changes nothing.
        {std::nullopt, QStringLiteral("g.md"), kHead + QStringLiteral("\"Be brief\"\n\n") + kTail},
        {QStringLiteral("\n\n  Term: widget\n\n"), std::nullopt,
         kHead + QStringLiteral("\"Be brief\"\n\n") + kReferenceIntro + kReferenceRules +
             QStringLiteral("Term: widget") + kReferenceEnd + kTail},
        {QStringLiteral("Term: widget"), QStringLiteral("glossary.md"),
         kHead + QStringLiteral("\"Be brief\"\n\n") + kReferenceIntro + QStringLiteral(" (from \"glossary.md\")") +
             kReferenceRules + QStringLiteral("Term: widget") + kReferenceEnd + kTail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildCustomInstructionPrompt(QStringLiteral("Be brief"), c.document, c.name), c.expected);

    // The instruction is quoted exactly as given, surrounding spaces included.
    EXPECT_TRUE(buildCustomInstructionPrompt(QStringLiteral(" x \"y\" ")).contains(QStringLiteral("\" x \"y\" \"")));
}

TEST(CustomInstructionTransform, HasFixedDefinition) {
    const TransformDefinition& t = customInstructionTransform();
    EXPECT_EQ(t.id, QStringLiteral("custom.instruction"));
    EXPECT_EQ(t.name, QStringLiteral("Custom Instruction"));
    EXPECT_EQ(t.description, QStringLiteral("Transform the text with your own instruction"));
    EXPECT_EQ(t.category, TransformCategory::custom);
    EXPECT_EQ(t.keywords, (QStringList{"custom", "instruction", "prompt", "ai", "ask", "anything"}));
    EXPECT_TRUE(t.isAi);
    EXPECT_EQ(t.tier, ModelTier::standard);
    EXPECT_TRUE(t.requiresArgument);
    EXPECT_EQ(t.argumentLabel, QStringLiteral("Instruction"));
    EXPECT_EQ(t.argumentHint, QStringLiteral("e.g. Translate to Spanish and make it formal"));
    // With neither a fixed prompt nor a resolver, the prompt has to be built from the argument
    // passed to buildSystemPrompt.
    EXPECT_FALSE(t.systemPrompt.has_value());
    EXPECT_FALSE(t.promptResolver);
    EXPECT_EQ(t.buildSystemPrompt(QStringLiteral("Translate to Spanish")),
              buildCustomInstructionPrompt(QStringLiteral("Translate to Spanish")));
}

TEST(CustomPresetTransforms, PresetWithoutFileHasFixedPrompt) {
    // The double space must survive in the display name but must not produce an empty keyword.
    const QList<TransformDefinition> transforms = customPresetTransforms({preset(QStringLiteral("Email  Reply"))});
    ASSERT_EQ(transforms.size(), 1);
    const TransformDefinition& t = transforms[0];
    EXPECT_EQ(t.id, QStringLiteral("custom.preset.42"));
    EXPECT_EQ(t.name, QStringLiteral("Custom: Email  Reply"));
    EXPECT_EQ(t.description, QStringLiteral("Your saved custom instruction"));
    EXPECT_EQ(t.category, TransformCategory::custom);
    EXPECT_TRUE(t.isAi);
    EXPECT_EQ(t.tier, ModelTier::light);
    EXPECT_FALSE(t.requiresArgument);
    EXPECT_EQ(t.keywords, (QStringList{"custom", "preset", "email", "reply"}));
    EXPECT_EQ(t.systemPrompt, buildCustomInstructionPrompt(QStringLiteral("Use our terms")));
    EXPECT_FALSE(t.promptResolver);
}

TEST(CustomPresetTransforms, KeywordsSplitLowerCasedNameAtAnyWhitespace) {
    struct Case {
        QString name;
        QStringList extra;
    };
    // The first name mixes a no-break space, a tab and an ideographic space, with blanks at both
    // ends. The Greek one expects a capital sigma at the end of a word to become the final form.
    const Case cases[] = {
        {QString::fromUtf16(u"  Ünïcode\u00A0SPACE\tRun\u3000 "), {QString::fromUtf16(u"ünïcode"), "space", "run"}},
        {QString::fromUtf16(u"ΟΔΟΣ"), {QString::fromUtf16(u"οδος")}},
        {QStringLiteral("Single"), {"single"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(customPresetTransforms({preset(c.name)}).at(0).keywords, QStringList({"custom", "preset"}) + c.extra);
}

TEST(CustomPresetTransforms, KeepsListOrder) {
    CustomPreset first = preset(QStringLiteral("B"));
    first.id = QStringLiteral("custom.preset.2");
    CustomPreset second = preset(QStringLiteral("A"));
    second.id = QStringLiteral("custom.preset.1");
    // The input runs against the order of both ids and names, so sorting by either would swap the
    // results.
    const QList<TransformDefinition> transforms = customPresetTransforms({first, second});
    ASSERT_EQ(transforms.size(), 2);
    EXPECT_EQ(transforms[0].id, QStringLiteral("custom.preset.2"));
    EXPECT_EQ(transforms[1].id, QStringLiteral("custom.preset.1"));
    EXPECT_TRUE(customPresetTransforms({}).isEmpty());
}

TEST(CustomPresetTransforms, PresetWithFileReadsItAtEveryRun) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("style guide.md"));
    // The bytes are UTF-8 for curly quotes, and the blank lines around the text are there to be
    // trimmed.
    writeFile(path, QByteArray("\n\nUse \xE2\x80\x9Cwidget\xE2\x80\x9D.\n\n"));

    const QList<TransformDefinition> transforms = customPresetTransforms({preset(QStringLiteral("Style Check"), path)});
    ASSERT_EQ(transforms.size(), 1);
    const TransformDefinition& t = transforms[0];
    // The description shows the bare file name, not the whole path.
    EXPECT_EQ(t.description, QStringLiteral("Your saved custom instruction, with style guide.md as reference"));
    EXPECT_EQ(t.keywords, (QStringList{"custom", "preset", "style", "check", "file", "reference"}));
    EXPECT_FALSE(t.systemPrompt.has_value());
    ASSERT_TRUE(t.promptResolver);

    const Result<QString> first = await(t.promptResolver());
    ASSERT_TRUE(first.isOk()) << first.error().toStdString();
    EXPECT_EQ(first.value(), buildCustomInstructionPrompt(QStringLiteral("Use our terms"),
                                                          QString::fromUtf16(u"Use \u201Cwidget\u201D."),
                                                          QStringLiteral("style guide.md")));
    EXPECT_TRUE(first.value().contains(QString::fromUtf16(
        u"--- BEGIN REFERENCE DOCUMENT ---\nUse \u201Cwidget\u201D.\n--- END REFERENCE DOCUMENT ---")));

    // An edit shows on the next run: nothing is cached.
    writeFile(path, QByteArray("Use gadget."));
    // Goes through resolveSystemPrompt this time, which must reach the same resolver and wraps the
    // prompt in an optional.
    const Result<std::optional<QString>> second = await(t.resolveSystemPrompt());
    ASSERT_TRUE(second.isOk());
    EXPECT_TRUE(second.value()->contains(QStringLiteral("---\nUse gadget.\n---")));

    // Once the file is gone the run fails with the full explanation.
    ASSERT_TRUE(QFile::remove(path));
    const Result<QString> missing = await(t.promptResolver());
    ASSERT_FALSE(missing.isOk());
    // The message names the file and also gives the full path, so the user can see where it was
    // looked for.
    EXPECT_EQ(missing.error(),
              QString::fromUtf16(u"The reference file \"style guide.md\" wasn't found \u2014 it may have been moved "
                                 u"or deleted (expected at ") +
                  path +
                  QString::fromUtf16(u"). Edit the transform in Settings \u203A Transforms to relink or remove it."));
}

TEST(CustomPresetTransforms, ResolverOutlivesItsDefinition) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.txt"));
    writeFile(path, QByteArray("gloss"));
    // The list, its definition and the resolver copy are all destroyed when this lambda returns,
    // before the task is awaited. Whatever the coroutine needs after a suspension must therefore
    // live in its own frame.
    QCoro::Task<Result<QString>> pending = [&] {
        const QList<TransformDefinition> transforms = customPresetTransforms({preset(QStringLiteral("G"), path)});
        TransformDefinition::PromptResolver resolver = transforms[0].promptResolver;
        return resolver();
    }();
    const Result<QString> result = await(std::move(pending));
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.value(), buildCustomInstructionPrompt(QStringLiteral("Use our terms"), QStringLiteral("gloss"),
                                                           QStringLiteral("g.txt")));
}
