/*
 * Talks to Anthropic's HTTP interface. streamChat() builds the JSON body, posts it and hands the
 * running reply to a ChatStream with the matching parser, while listModels() is a coroutine that
 * follows the listing page by page. Both get their headers from request(), so the version and the
 * key are set in one place. The network manager is held by reference and must outlive the client.
 */
#include "ai/clients/anthropic_client.h"

#include "ai/chat_stream.h"
#include "ai/clients/anthropic_stream_parser.h"
#include "ai/clients/api_http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

using Json = nlohmann::ordered_json;

constexpr char kApiVersion[] = "2023-06-01";
// A listing normally fits in one page; the cap only stops a server that keeps
// saying "has_more" forever.
constexpr int kMaxModelPages = 50;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A missing field and one of another type both give an empty string, which listModels() treats as
// absent.
QString stringField(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

AnthropicClient::AnthropicClient(QNetworkAccessManager& network, QUrl baseUrl, std::optional<QString> apiKey)
    : m_network(network), m_baseUrl(std::move(baseUrl)), m_apiKey(api_http::usableApiKey(apiKey)) {}

// Goes by case-sensitive prefix: "claude-3-opus" gets 4096, while "claude-3-5-haiku" and any name
// not starting with "claude-3-" get 8192.
int AnthropicClient::maxTokensFor(const QString& model) {
    if (model.startsWith(QLatin1String("claude-3-")) && !model.startsWith(QLatin1String("claude-3-5")) &&
        !model.startsWith(QLatin1String("claude-3-7")))
        return 4096;
    return 8192;
}

QNetworkRequest AnthropicClient::request(const QUrl& url) const {
    QNetworkRequest request = api_http::jsonRequest(url);
    request.setRawHeader("anthropic-version", kApiVersion);
    // Without a usable key the header is left out altogether rather than sent empty.
    if (m_apiKey)
        request.setRawHeader("x-api-key", m_apiKey->toUtf8());
    return request;
}

std::unique_ptr<ChatStream> AnthropicClient::streamChat(const ChatRequest& chat) {
    Json body = Json::object();
    body["model"] = utf8(chat.model);
    body["max_tokens"] = maxTokensFor(chat.model);
    // Tests for presence, not content, so an empty system prompt is still sent.
    if (chat.systemPrompt)
        body["system"] = utf8(*chat.systemPrompt);
    // Json::array() makes the list explicit; the inner braces of name and value pairs become an
    // object.
    body["messages"] = Json::array({Json{{"role", "user"}, {"content", utf8(chat.userText)}}});
    body["stream"] = true;

    // With the replace handler, invalid UTF-8 turns into replacement characters; the default
    // handler would throw.
    const QByteArray payload = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    QNetworkReply* reply = m_network.post(request(api_http::join(m_baseUrl, QStringLiteral("/v1/messages"))), payload);
    // Error bodies are {"type":"error","error":{"type","message"}}; the shared
    // formatter reads error.message, falling back to error.type.
    return std::make_unique<ChatStream>(reply, std::make_unique<AnthropicStreamParser>(), api_http::formatHttpError);
}

// The client must stay alive until the task ends, since members are used again after each wait. An
// error on any page fails the whole listing and discards the models gathered so far.
QCoro::Task<Result<QList<ListedModel>>> AnthropicClient::listModels() {
    using ModelsResult = Result<QList<ListedModel>>;
    QList<ListedModel> models;
    QString afterId;
    // At 100 entries a page this asks for at most 5,000 models; reaching the cap still returns
    // what was collected as a success.
    for (int page = 0; page < kMaxModelPages; ++page) {
        QUrl url = api_http::join(m_baseUrl, QStringLiteral("/v1/models"));
        QString query = QStringLiteral("limit=100");
        // The cursor comes from the server, so it is escaped: "a&b" becomes "a%26b" and cannot
        // start another parameter.
        if (!afterId.isEmpty())
            query += QStringLiteral("&after_id=") + QString::fromLatin1(QUrl::toPercentEncoding(afterId));
        url.setQuery(query, QUrl::StrictMode);

        const Result<Json> reply = co_await api_http::getJson(m_network, request(url), api_http::formatHttpError);
        if (!reply)
            co_return ModelsResult::failure(reply.error());
        const Json& json = reply.value();
        const auto data = json.is_object() ? json.find("data") : json.end();
        if (!json.is_object() || data == json.end() || !data->is_array())
            co_return ModelsResult::failure(QStringLiteral("Malformed reply from the server."));

        // An entry that is not an object or has no id is skipped, so one odd entry does not cost
        // the user the list.
        for (const Json& entry : *data) {
            if (!entry.is_object())
                continue;
            ListedModel model;
            model.id = stringField(entry, "id");
            if (model.id.isEmpty())
                continue;
            const QString displayName = stringField(entry, "display_name");
            if (!displayName.isEmpty())
                model.displayName = displayName;
            model.kinds = {ModelKind::chat};
            models.append(std::move(model));
        }

        // Anything but a JSON true, such as a missing field or the string "true", ends the paging.
        const auto hasMore = json.find("has_more");
        const bool more = hasMore != json.end() && hasMore->is_boolean() && hasMore->get<bool>();
        const QString lastId = stringField(json, "last_id");
        // Without a new cursor another request would fetch the same page again.
        if (!more || lastId.isEmpty() || lastId == afterId)
            break;
        afterId = lastId;
    }
    co_return ModelsResult::success(std::move(models));
}
