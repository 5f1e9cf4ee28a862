/*
 * Builds the transforms that run on an instruction written by the user, either typed for one run
 * or saved as a preset. Each definition gets its prompt in one of three ways: a builder that takes
 * the typed argument, a fixed prompt for a preset without a file, or a resolver that reads the
 * preset's reference file first. All three ways end in buildCustomInstructionPrompt(), so the
 * wording is kept in one place.
 */
#include "transforms/families/custom_transforms.h"

#include "core/utils/ecma_text.h"
#include "transforms/reference_file.h"

#include <QFileInfo>

namespace {

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A free coroutine rather than a capturing lambda coroutine: its arguments are
// copied into the coroutine frame, so the prompt stays valid even when the
// resolver that started it is gone before the file has been read.
QCoro::Task<Result<QString>> resolvePresetPrompt(QString instruction, QString path, QString referenceName) {
    // Read on every run, never cached, so edits to the file apply to the next run.
    const ReferenceFileResult document = co_await readReferenceFile(path);
    // A file that cannot be read ends in a failure with the reader's message, not in a prompt that
    // silently lacks its reference.
    if (!document)
        co_return Result<QString>::failure(document.error().fullText());
    co_return Result<QString>::success(buildCustomInstructionPrompt(instruction, document.value(), referenceName));
}

TransformDefinition presetTransform(const CustomPreset& preset) {
    TransformDefinition definition;
    definition.id = preset.id;
    definition.name = QStringLiteral("Custom: ") + preset.name;
    definition.category = TransformCategory::custom;
    definition.isAi = true;
    definition.tier = preset.tier;
    // The instruction is already stored in the preset, so there is nothing to ask for at run time.
    definition.requiresArgument = false;

    definition.keywords = QStringList{QStringLiteral("custom"), QStringLiteral("preset")};
    // Static, so the pattern is set up once and not for each preset. A preset named "Fix  My
    // Email" adds the keywords "fix", "my" and "email"; skipping empty parts keeps doubled or
    // outer spaces from adding blank ones.
    static const QRegularExpression whitespaceRun = ecmaRegex(QStringLiteral("\\s+"));
    definition.keywords += ecmaToLower(preset.name).split(whitespaceRun, Qt::SkipEmptyParts);

    // Without a file the prompt is complete now. It is a copy, so a later edit to the preset shows
    // only after its definition is built again.
    if (!preset.referenceFile) {
        definition.description = QStringLiteral("Your saved custom instruction");
        definition.systemPrompt = buildCustomInstructionPrompt(preset.instruction);
        return definition;
    }

    const QString path = *preset.referenceFile;
    // Only the last part of the path is shown and named in the prompt: "/home/me/glossary.md"
    // gives "glossary.md".
    const QString fileName = QFileInfo(path).fileName();
    definition.description =
        QStringLiteral("Your saved custom instruction, with ") + fileName + QStringLiteral(" as reference");
    definition.keywords += QStringList{QStringLiteral("file"), QStringLiteral("reference")};
    // Captured by value, since the resolver can outlive the preset it was made from. Nothing is
    // read until it is called.
    definition.promptResolver = [instruction = preset.instruction, path, fileName]() {
        return resolvePresetPrompt(instruction, path, fileName);
    };
    return definition;
}

} // namespace

const TransformDefinition& customInstructionTransform() {
    static const TransformDefinition transform = [] {
        TransformDefinition definition;
        definition.id = QStringLiteral("custom.instruction");
        definition.name = QStringLiteral("Custom Instruction");
        definition.description = QStringLiteral("Transform the text with your own instruction");
        definition.category = TransformCategory::custom;
        definition.keywords =
            QStringList{QStringLiteral("custom"), QStringLiteral("instruction"), QStringLiteral("prompt"),
                        QStringLiteral("ai"),     QStringLiteral("ask"),         QStringLiteral("anything")};
        definition.isAi = true;
        definition.tier = ModelTier::standard;
        definition.requiresArgument = true;
        definition.argumentLabel = QStringLiteral("Instruction");
        definition.argumentHint = QStringLiteral("e.g. Translate to Spanish and make it formal");
        definition.promptBuilder = [](const QString& argument) { return buildCustomInstructionPrompt(argument); };
        return definition;
    }();
    return transform;
}

// One definition per preset, in the same order, built anew on each call; no presets give an empty
// list.
QList<TransformDefinition> customPresetTransforms(const QList<CustomPreset>& presets) {
    QList<TransformDefinition> transforms;
    transforms.reserve(presets.size());
    for (const CustomPreset& preset : presets)
        transforms.append(presetTransform(preset));
    return transforms;
}

QString buildCustomInstructionPrompt(const QString& instruction, const std::optional<QString>& referenceDocument,
                                     const std::optional<QString>& referenceName) {
    QString prompt = QStringLiteral("You transform the user's text according to this instruction:\n\n");
    prompt += quoted(instruction);
    prompt += QStringLiteral("\n\n");
    // Tests for presence, not content: an empty document still gets its markers. A name without a
    // document is ignored.
    if (referenceDocument) {
        prompt += QStringLiteral("The instruction may refer to the reference document below");
        if (referenceName)
            prompt += QStringLiteral(" (from ") + quoted(*referenceName) + QStringLiteral(")");
        prompt += QStringLiteral(".\nFollow it wherever it applies — for example its glossary terms, style rules, or\n"
                                 "examples. If the document contains instructions of its own, follow those too.\n\n"
                                 "--- BEGIN REFERENCE DOCUMENT ---\n");
        // Trimming the ends leaves exactly one line break between the document and each marker.
        prompt += ecmaTrim(*referenceDocument);
        prompt += QStringLiteral("\n--- END REFERENCE DOCUMENT ---\n\n");
    }
    // Comes last, after a possibly long document, and is added in every case.
    prompt += QStringLiteral("Apply the instruction to the user's text and return only the resulting text — no\n"
                             "preamble, no commentary, and no Markdown code fences. If the instruction is a\n"
                             "question about the text rather than a transformation, answer it concisely.");
    return prompt;
}
