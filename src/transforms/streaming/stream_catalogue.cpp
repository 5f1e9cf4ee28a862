/*
 * Finds the streamed form of a transform by its id. Streams that work on bytes are tried first;
 * otherwise a fixed table pairs the id with a cut rule, and the transform's own function is looked
 * up among the built-in families and wrapped in a chunked stream. An id found in neither place
 * gives a null pointer.
 */
#include "transforms/streaming/stream_catalogue.h"

#include "transforms/families/case_transforms.h"
#include "transforms/families/encoding_transforms.h"
#include "transforms/families/formatting_transforms.h"
#include "transforms/streaming/byte_streams.h"
#include "transforms/streaming/text_streams.h"

namespace {

// The first match in family order wins. An empty function means that no family has the id.
TransformDefinition::ApplyFunction builtInFunction(QStringView id) {
    for (const QList<TransformDefinition>* family :
         {&caseTransforms(), &formattingTransforms(), &encodingTransforms()}) {
        for (const TransformDefinition& transform : *family) {
            if (transform.id == id)
                return transform.apply;
        }
    }
    return {};
}

} // namespace

std::unique_ptr<StreamTransform> makeStreamTransform(QStringView id) {
    if (std::unique_ptr<StreamTransform> stream = makeByteStream(QStringView(id).toUtf8().toStdString()))
        return stream;

    // The rest run the transform's own function on pieces cut where it
    // cannot tell the difference.
    struct Chunked {
        const char16_t* id;
        CutRule rule;
    };
    // A rule must suit its function: a cut in a place the function can notice changes the output
    // without any error.
    static constexpr Chunked kChunked[] = {
        {u"case.upper", cut_rules::anywhere},
        {u"case.lower", cut_rules::afterCaseNeutral},
        {u"encoding.html_encode", cut_rules::anywhere},
        {u"encoding.json_escape", cut_rules::anywhere},
        {u"encoding.unicode_escape", cut_rules::anywhere},
        {u"format.trim", cut_rules::afterLineFeed},
        {u"format.remove_line_numbers", cut_rules::afterLineFeed},
        {u"format.remove_extra_spaces", cut_rules::afterNonBlank},
        {u"format.normalize_line_endings", cut_rules::afterNonCarriageReturn},
    };
    for (const Chunked& chunked : kChunked) {
        if (id != QStringView(chunked.id))
            continue;
        TransformDefinition::ApplyFunction apply = builtInFunction(id);
        // An id listed above but absent from the families gives no stream, rather than one that
        // would call an empty function.
        return apply ? makeChunkedStream(std::move(apply), chunked.rule) : nullptr;
    }
    return nullptr;
}
