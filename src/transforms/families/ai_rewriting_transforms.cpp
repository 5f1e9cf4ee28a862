/*
 * Builds three fixed lists of AI rewriting transforms, in which a transform differs from its
 * neighbours only in its id, labels, keywords, prompt text and model tier. Each list function
 * fills a static list on its first call and returns a reference to that same list from then on.
 * The tone and writing entries state only their own task and get a shared closing paragraph
 * through withTail(), so a change to a tail changes that whole family. The structure entries carry
 * complete prompts, closing rules included. All three helpers end in makePromptTransform(), which
 * receives the finished prompt.
 */
#include "transforms/families/ai_rewriting_transforms.h"

// The prompts below are the whole behaviour of these transforms, so their
// wording, line breaks included, is deliberate: edit with care.

namespace {

// Closing rules shared by the tone entries. The length rule has an exception on purpose-built
// ground: tone.concise asks for a shorter text, and without "unless the tone demands otherwise"
// the two halves of its prompt would contradict each other. The last sentence matters because the
// reply is meant to be the rewritten text itself, with nothing wrapped around it.
QString toneTail() {
    return QStringLiteral("Preserve the original meaning, facts, and language. Keep roughly the same\n"
                          "length unless the tone demands otherwise. Return only the rewritten text — no\n"
                          "preamble, no commentary, no quotation marks, and no Markdown code fences.");
}

// Closing rules shared by the writing entries. Unlike toneTail() they say nothing about length,
// because write.expand has to make the text longer; a length rule added here would work against
// that entry. An opening that needs a limit on how much may change states it itself, as
// write.grammar does with its "minimum changes".
QString writingTail() {
    return QStringLiteral("Preserve the author's meaning, voice, and language. Return only the resulting\n"
                          "text — no preamble, no commentary, no quotation marks, and no Markdown code\n"
                          "fences.");
}

// Joins with one space, so an opening must end with its full stop and without trailing whitespace,
// and a tail must begin with a new sentence. For tone.casual the seam reads "as if talking to a
// friend. Preserve the original meaning". The tail therefore continues on the opening's last line
// instead of starting a paragraph.
QString withTail(const QString& opening, const QString& tail) {
    return opening + u' ' + tail;
}

// Makes one tone entry. The opening holds only what is special to this tone, since toneTail() is
// added here; repeating the output rules in an opening would put them into the prompt twice. The
// tier is not a parameter: the whole family runs on the standard one, and an entry that needs
// another would need a new parameter, as writing() has.
TransformDefinition tone(const char* id, const char* name, const char* description, QStringList keywords,
                         const QString& opening) {
    // The labels arrive as plain char pointers, which QStringLiteral cannot take because it needs
    // a literal at compile time, so they are converted at run time. They are read as UTF-8, which
    // keeps non-ASCII labels possible. The keyword list is this function's own copy and can be
    // moved on.
    return makePromptTransform(QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description),
                               TransformCategory::toneStyle, std::move(keywords), withTail(opening, toneTail()),
                               ModelTier::standard);
}

// Makes one writing entry, with writingTail() added to the opening. The tier is left to the caller
// because the family is mixed: correcting a text in place uses the light tier, rewriting it uses
// the standard one.
TransformDefinition writing(const char* id, const char* name, const char* description, QStringList keywords,
                            const QString& opening, ModelTier tier) {
    // Only the opening passes through withTail(); the name and description go on as given and
    // never become part of the prompt text built here.
    return makePromptTransform(QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description),
                               TransformCategory::writingAssistance, std::move(keywords),
                               withTail(opening, writingTail()), tier);
}

// Makes one structure entry. The prompt is used exactly as passed, with no tail added, so it must
// contain its own rules on language, invented content and what to return. A new entry that leaves
// out its "Return only" paragraph gets none from elsewhere in this helper.
TransformDefinition structure(const char* id, const char* name, const char* description, QStringList keywords,
                              const QString& prompt) {
    // Here the prompt goes straight through where tone() and writing() call withTail(): those
    // tails speak of "rewritten" or "resulting" text, while these entries name their own result,
    // such as a summary, a list or an outline.
    return makePromptTransform(QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description),
                               TransformCategory::structure, std::move(keywords), prompt, ModelTier::standard);
}

} // namespace

// Entries appear in the order written below, which is the catalogue order, so moving one changes
// where it stands in the list.
const QList<TransformDefinition>& toneTransforms() {
    // Adjacent literals are joined with nothing between them, so each piece must end in a space or
    // "\n": "a workplace or " followed by "business context." relies on that space. Most openings
    // are one long line, and the line breaks in their prompts come from the tail. tone.humanize
    // has its own breaks because its instructions form a "- " list, whose items must each start on
    // a new line.
    static const QList<TransformDefinition> transforms = {
        tone("tone.professional", "Make Professional", "Rewrite in a polished, professional tone",
             {QStringLiteral("professional"), QStringLiteral("business"), QStringLiteral("work"),
              QStringLiteral("polished")},
             QStringLiteral("Rewrite the user's text in a polished, professional tone suitable for a workplace or "
                            "business context.")),
        tone("tone.casual", "Make Casual", "Rewrite in a relaxed, conversational tone",
             {QStringLiteral("casual"), QStringLiteral("relaxed"), QStringLiteral("informal"),
              QStringLiteral("conversational")},
             QStringLiteral("Rewrite the user's text in a relaxed, casual, conversational tone, as if talking to a "
                            "friend.")),
        tone("tone.friendly", "Make Friendly", "Rewrite in a warm, friendly tone",
             {QStringLiteral("friendly"), QStringLiteral("warm"), QStringLiteral("approachable"),
              QStringLiteral("kind")},
             QStringLiteral("Rewrite the user's text in a warm, friendly, approachable tone while staying genuine.")),
        tone("tone.concise", "Make Concise", "Tighten the text without losing meaning",
             {QStringLiteral("concise"), QStringLiteral("tighten"), QStringLiteral("shorter"), QStringLiteral("trim"),
              QStringLiteral("brief")},
             QStringLiteral("Rewrite the user's text to be as concise as possible — remove redundancy and filler "
                            "while keeping every substantive point.")),
        tone("tone.formal", "Make Formal", "Rewrite in a formal tone",
             {QStringLiteral("formal"), QStringLiteral("official"), QStringLiteral("serious")},
             QStringLiteral("Rewrite the user's text in a formal tone: full words instead of contractions, precise "
                            "vocabulary, and a measured register.")),
        tone("tone.persuasive", "Make Persuasive", "Rewrite to be more compelling and persuasive",
             {QStringLiteral("persuasive"), QStringLiteral("compelling"), QStringLiteral("convincing"),
              QStringLiteral("sell")},
             QStringLiteral("Rewrite the user's text to be more persuasive and compelling — lead with the strongest "
                            "point and use confident, motivating language, without overstating or inventing "
                            "claims.")),
        tone("tone.humanize", "Humanize", "Make AI-generated text read as human-written",
             {QStringLiteral("humanize"), QStringLiteral("human"), QStringLiteral("ai"), QStringLiteral("natural"),
              QStringLiteral("em-dash"), QStringLiteral("tells"), QStringLiteral("detector")},
             QStringLiteral("Rewrite the user's text so it reads as natural human writing rather than\n"
                            "AI-generated text, without changing what it says. Specifically:\n"
                            "- Replace em-dashes (—) with commas, periods, parentheses, semicolon, or a\n"
                            "  colon as the sentence calls for.\n"
                            "- Remove or reword common AI tells and clichés (e.g. \"Here's the kicker\",\n"
                            "  \"What nobody talks about:\", \"belt and suspenders\", \"it's worth noting\",\n"
                            "  \"in today's fast-paced world\", \"delve into\", \"navigating the landscape\",\n"
                            "  \"game-changer\", and rigid \"not only… but also\" / rule-of-three constructions).\n"
                            "- Vary sentence length and rhythm, allow contractions, and cut filler, hedging,\n"
                            "  and empty intro/outro sentences.\n"
                            "Keep it natural and unembellished, and do not make it sound more formal or more\n"
                            "enthusiastic.")),
    };
    // The reference stays valid until the program shuts down, and the list is const, so callers
    // can keep the reference but must copy a definition to change it.
    return transforms;
}

// Goes from the lightest touch to freer rewriting: the first two entries correct the text and use
// the light tier, the other four reshape it and use the standard tier.
const QList<TransformDefinition>& writingTransforms() {
    // Neighbouring entries are kept apart by their limits. write.grammar forbids rephrasing
    // altogether, while write.proofread may also replace awkward word choices but keeps the
    // structure. write.clarity must not alter the substance, and write.expand may add detail that
    // follows from the source but no invented facts. Loosening one of these limits makes two
    // entries do nearly the same thing.
    static const QList<TransformDefinition> transforms = {
        writing("write.grammar", "Fix Grammar & Spelling", "Correct grammar, spelling, and punctuation",
                {QStringLiteral("grammar"), QStringLiteral("spelling"), QStringLiteral("spellcheck"),
                 QStringLiteral("fix"), QStringLiteral("correct"), QStringLiteral("typos")},
                QStringLiteral("Correct grammar, spelling, and punctuation errors in the user's text. Make the "
                               "minimum changes needed for correctness — do not rephrase, restructure, or change "
                               "the style."),
                ModelTier::light),
        writing("write.proofread", "Proofread", "Polish grammar, punctuation, and word choice",
                {QStringLiteral("proofread"), QStringLiteral("polish"), QStringLiteral("review"),
                 QStringLiteral("edit"), QStringLiteral("clean up")},
                QStringLiteral("Proofread the user's text: fix grammar, spelling, punctuation, and awkward word "
                               "choices, and improve consistency. Keep edits light and preserve the original "
                               "structure and intent."),
                ModelTier::light),
        writing("write.clarity", "Improve Clarity", "Make the text clearer and easier to follow",
                {QStringLiteral("clarity"), QStringLiteral("clear"), QStringLiteral("readable"),
                 QStringLiteral("understandable")},
                QStringLiteral("Rewrite the user's text to be clearer and easier to follow: untangle convoluted "
                               "sentences, fix ambiguity, and improve flow, without changing the substance."),
                ModelTier::standard),
        writing(
            "write.rewrite", "Rewrite", "General-purpose improvement of the writing",
            {QStringLiteral("rewrite"), QStringLiteral("improve"), QStringLiteral("better"), QStringLiteral("rework")},
            QStringLiteral("Rewrite the user's text to improve it overall — clarity, flow, word choice, and "
                           "impact — while keeping the same meaning and intent."),
            ModelTier::standard),
        writing("write.expand", "Expand", "Elaborate on the key points with more detail",
                {QStringLiteral("expand"), QStringLiteral("elaborate"), QStringLiteral("lengthen"),
                 QStringLiteral("detail"), QStringLiteral("flesh out")},
                QStringLiteral("Expand the user's text: elaborate on the key points with relevant detail, "
                               "explanation, and examples that follow naturally from the source. Do not invent facts "
                               "or contradict the original."),
                ModelTier::standard),
        writing("write.simplify", "Simplify", "Reduce complexity and use plainer language",
                {QStringLiteral("simplify"), QStringLiteral("plain"), QStringLiteral("simpler"), QStringLiteral("eli5"),
                 QStringLiteral("easy")},
                QStringLiteral("Simplify the user's text: use plainer language, shorter sentences, and fewer jargon "
                               "terms so it's easy to understand, while keeping the essential meaning."),
                ModelTier::standard),
    };
    // Built once and shared, as with the tone list; initialisation of a function's static is
    // thread-safe in C++, so a first call from two threads at once still builds one list.
    return transforms;
}

// These use the "ai." id prefix although they form the structure group; pins and
// hotkeys are stored by id, so the ids must stay as they are.
const QList<TransformDefinition>& structureTransforms() {
    // The three list-making prompts name the same "- " marker, so their results look alike, but
    // they order items differently: ai.bullets follows the source, ai.extract_points puts the most
    // important first, and ai.outline groups related ideas and indents two spaces per level, so a
    // detail two levels down starts after four spaces. The blank line in each prompt separates the
    // task from the rules on what to return.
    static const QList<TransformDefinition> transforms = {
        structure("ai.summarize", "Summarize", "Condense the text into a short summary",
                  {QStringLiteral("summary"), QStringLiteral("tldr"), QStringLiteral("shorten"),
                   QStringLiteral("condense"), QStringLiteral("brief"), QStringLiteral("gist")},
                  QStringLiteral("You are a precise summarization assistant. Summarize the user's text into a\n"
                                 "concise summary of at most three sentences that captures the key points and\n"
                                 "intent. Preserve the original language. Do not add information that is not in\n"
                                 "the source text.\n"
                                 "\n"
                                 "Return only the summary itself — no preamble, no labels, no quotation marks,\n"
                                 "and no Markdown code fences.")),
        structure("ai.bullets", "Convert to Bullet Points", "Rewrite the text as a concise bulleted list",
                  {QStringLiteral("bullets"), QStringLiteral("bullet points"), QStringLiteral("list"),
                   QStringLiteral("points")},
                  QStringLiteral("You convert prose into a clear, scannable bulleted list. Extract the distinct\n"
                                 "ideas from the user's text and present each as its own bullet, using \"- \" as\n"
                                 "the bullet marker. Keep each bullet concise, preserve the original meaning and\n"
                                 "language, and order bullets to follow the source. Do not invent content.\n"
                                 "\n"
                                 "Return only the bulleted list — no heading, no preamble, and no Markdown code\n"
                                 "fences.")),
        structure("ai.extract_points", "Extract Key Points", "Pull out the most important points from the text",
                  {QStringLiteral("key points"), QStringLiteral("takeaways"), QStringLiteral("highlights"),
                   QStringLiteral("extract"), QStringLiteral("main")},
                  QStringLiteral("You extract the key points from the user's text. Identify the most important\n"
                                 "facts, decisions, or takeaways and present them as a short bulleted list using\n"
                                 "\"- \" as the bullet marker — strongest/most important first. Be faithful to the\n"
                                 "source; do not add or infer information that isn't there. Preserve the original\n"
                                 "language.\n"
                                 "\n"
                                 "Return only the bulleted list of key points — no preamble and no Markdown code\n"
                                 "fences.")),
        structure("ai.outline", "Create Outline", "Reorganize the text into a hierarchical outline",
                  {QStringLiteral("outline"), QStringLiteral("structure"), QStringLiteral("hierarchy"),
                   QStringLiteral("sections"), QStringLiteral("headings")},
                  QStringLiteral("You turn the user's text into a hierarchical outline. Group related ideas under\n"
                                 "top-level points and nest supporting details beneath them. Use \"- \" for each\n"
                                 "item and two-space indentation per level of nesting. Keep items terse, preserve\n"
                                 "the original meaning and language, and don't invent content.\n"
                                 "\n"
                                 "Return only the outline — no preamble and no Markdown code fences.")),
    };
    // No per-call work happens here: prompts are constant text, and the user's text is not
    // inserted into them.
    return transforms;
}
