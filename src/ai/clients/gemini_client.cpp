#include "ai/clients/gemini_client.h"
#include "core/utils/stored_json.h"

#include "ai/chat_stream.h"
#include "ai/clients/api_http.h"
#include "ai/clients/gemini_stream_parser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

using Json = nlohmann::ordered_json;

// Google lists every model on one page of 1000; the cap only stops a server
// that keeps handing out page tokens.
constexpr int kMaxModelPages = 50;

QString stringField(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

QStringList stringList(const Json& object, const char* key) {
    QStringList out;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return out;
    for (const Json& value : *it)
        if (value.is_string())
            out.append(QString::fromStdString(value.get<std::string>()));
    return out;
}

QList<ModelKind> kindsOf(const QString& id, const QStringList& methods) {
    QList<ModelKind> kinds;
    if (methods.contains(QLatin1String("generateContent")))
        kinds.append(ModelKind::chat);
    if (methods.contains(QLatin1String("embedContent")))
        kinds.append(ModelKind::embeddings);
    // Imagen models only "predict"; Gemini's image models generate content and
    // are told apart by their name.
    if (methods.contains(QLatin1String("predict")) || id.contains(QLatin1String("image"), Qt::CaseInsensitive))
        kinds.append(ModelKind::image);
    return kinds;
}

} // namespace

GeminiClient::GeminiClient(QNetworkAccessManager& network, QUrl baseUrl, std::optional<QString> apiKey)
    : m_network(network), m_baseUrl(std::move(baseUrl)), m_apiKey(api_http::usableApiKey(apiKey)) {}

QString GeminiClient::formatHttpError(int status, const QByteArray& body) {
    if (!api_http::jsonErrorMessage(body)) {
        // No message: the status name ("RESOURCE_EXHAUSTED") still says more
        // than the bare reason phrase.
        const Json json = stored_json::parseOrDiscard(body);
        if (json.is_object()) {
            if (const auto error = json.find("error"); error != json.end() && error->is_object()) {
                const QString name = stringField(*error, "status");
                if (!name.trimmed().isEmpty())
                    return QString::number(status) + QLatin1Char(' ') + name;
            }
        }
    }
    return api_http::formatHttpError(status, body);
}

QNetworkRequest GeminiClient::request(const QUrl& url) const {
    QNetworkRequest request = api_http::jsonRequest(url);
    // The key travels in a header, never as ?key=, so it stays out of URLs and logs.
    if (m_apiKey)
        request.setRawHeader("x-goog-api-key", m_apiKey->toUtf8());
    return request;
}

std::unique_ptr<ChatStream> GeminiClient::streamChat(const ChatRequest& chat) {
    Json body = Json::object();
    body["contents"] =
        Json::array({Json{{"role", "user"}, {"parts", Json::array({Json{{"text", chat.userText.toStdString()}}})}}});
    if (chat.systemPrompt)
        body["systemInstruction"] = Json{{"parts", Json::array({Json{{"text", chat.systemPrompt->toStdString()}}})}};
    const QByteArray payload = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));

    // The model is one path segment: a '/' or '?' in it must not change the
    // route. join() takes a decoded path, so the encoded segment is added here.
    QUrl url = api_http::join(m_baseUrl, QStringLiteral("/v1beta/models"));
    const QString model = QString::fromLatin1(QUrl::toPercentEncoding(chat.model));
    url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/') + model + QLatin1String(":streamGenerateContent"),
                QUrl::StrictMode);
    url.setQuery(QStringLiteral("alt=sse"));
    QNetworkReply* reply = m_network.post(request(url), payload);
    return std::make_unique<ChatStream>(reply, std::make_unique<GeminiStreamParser>(), &GeminiClient::formatHttpError);
}

QCoro::Task<Result<QList<ListedModel>>> GeminiClient::listModels() {
    using ModelsResult = Result<QList<ListedModel>>;
    QList<ListedModel> models;
    QString pageToken;
    for (int page = 0; page < kMaxModelPages; ++page) {
        QUrl url = api_http::join(m_baseUrl, QStringLiteral("/v1beta/models"));
        QString query = QStringLiteral("pageSize=1000");
        if (!pageToken.isEmpty())
            query += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(pageToken));
        url.setQuery(query, QUrl::StrictMode);

        const Result<Json> reply = co_await api_http::getJson(m_network, request(url), &GeminiClient::formatHttpError);
        if (!reply)
            co_return ModelsResult::failure(reply.error());
        const Json& json = reply.value();
        if (!json.is_object())
            co_return ModelsResult::failure(QStringLiteral("Malformed reply from the server."));

        // A key with access to no model gets {} rather than an empty list.
        if (const auto list = json.find("models"); list != json.end()) {
            if (!list->is_array())
                co_return ModelsResult::failure(QStringLiteral("Malformed reply from the server."));
            for (const Json& entry : *list) {
                if (!entry.is_object())
                    continue;
                ListedModel model;
                model.id = stringField(entry, "name");
                if (model.id.isEmpty())
                    continue;
                const QString displayName = stringField(entry, "displayName");
                if (!displayName.isEmpty())
                    model.displayName = displayName;
                model.kinds = kindsOf(model.id, stringList(entry, "supportedGenerationMethods"));
                models.append(std::move(model));
            }
        }

        const QString next = stringField(json, "nextPageToken");
        if (next.isEmpty() || next == pageToken)
            break;
        pageToken = next;
    }
    co_return ModelsResult::success(std::move(models));
}
