/*
 * Picks a stream by exact comparison of the id and hands back a new object that the caller owns;
 * an unknown id gives a null pointer, on which makeStreamTransform goes on to its own table.
 */
#include "transforms/streaming/byte_streams.h"

#include "transforms/streaming/encoding_streams.h"
#include "transforms/streaming/line_streams.h"

std::unique_ptr<StreamTransform> makeByteStream(std::string_view id) {
    if (id == "encoding.base64_encode")
        return makeBase64EncodeStream();
    if (id == "encoding.base64_decode")
        return makeBase64DecodeStream();
    if (id == "encoding.url_encode")
        return makeUrlEncodeStream();
    if (id == "encoding.url_decode")
        return makeUrlDecodeStream();
    if (id == "format.add_line_numbers")
        return makeLineNumbersStream();
    if (id == "dev.count")
        return makeCountStream();
    return nullptr;
}
