/*
 * Talks to chat services that share OpenAI's request format, and sorts the models they list by
 * what they produce. Both network calls build their request through request(), which joins the
 * path to the base URL and adds the key if there is one. streamChat gives the reply to a
 * ChatStream with an OpenAiStreamParser. listModels hands its JSON to the static parseModelList,
 * which takes each model's kinds from the declared output modalities and falls back to the wording
 * of the id.
 */
#include "ai/clients/openai_compatible_client.h"

#include "ai/chat_stream.h"
#include "ai/clients/api_http.h"
#include "ai/clients/openai_stream_parser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// A value of another type, null included, becomes an empty string instead of making
// get<std::string>() throw.
QString stringOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Keeps the list free of duplicates, since several modalities can map to one kind: "audio" and
// "video" both give media.
void addKind(QList<ModelKind>& kinds, ModelKind kind) {
    if (!kinds.contains(kind))
        kinds.append(kind);
}

// OpenRouter says what a model produces in architecture.output_modalities.
QList<ModelKind> kindsFromModalities(const Json& entry) {
    // An empty list means the entry declares nothing usable, and parseModelList then falls back to
    // kindFromId.
    QList<ModelKind> kinds;
    const auto architecture = entry.find("architecture");
    if (architecture == entry.end() || !architecture->is_object())
        return kinds;
    const auto outputs = architecture->find("output_modalities");
    if (outputs == architecture->end() || !outputs->is_array())
        return kinds;
    // Modalities not named here, and items that are not strings, add nothing. ["image", "text"]
    // first gives image, chat; the stable sort below turns that into chat, image and leaves the
    // other kinds in the order received.
    for (const Json& output : *outputs) {
        const QString modality = stringOf(output).toLower();
        if (modality == QLatin1String("text"))
            addKind(kinds, ModelKind::chat);
        else if (modality == QLatin1String("image"))
            addKind(kinds, ModelKind::image);
        else if (modality.startsWith(QLatin1String("embedding")))
            addKind(kinds, ModelKind::embeddings);
        else if (modality == QLatin1String("audio") || modality == QLatin1String("video"))
            addKind(kinds, ModelKind::media);
    }
    // Text first: a model that writes text is offered for chat before anything else.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](ModelKind a, ModelKind b) { return a == ModelKind::chat && b != ModelKind::chat; });
    return kinds;
}

// Plain OpenAI-style lists carry nothing but the id, so its wording decides.
ModelKind kindFromId(const QString& id) {
    // The first match wins, so the order of the tests matters: an id holding both "embed" and
    // "image" counts as embeddings. "gpt-image-1" gives image, "whisper-1" gives media, and an id
    // with none of these words, such as "gpt-4o", is taken for chat.
    const QString lower = id.toLower();
    if (lower.contains(QLatin1String("embed")))
        return ModelKind::embeddings;
    if (lower.contains(QLatin1String("dall-e")) || lower.contains(QLatin1String("gpt-image")) ||
        lower.contains(QLatin1String("image")))
        return ModelKind::image;
    for (const char* media : {"whisper", "tts", "transcribe", "sora", "audio"}) {
        if (lower.contains(QLatin1String(media)))
            return ModelKind::media;
    }
    return ModelKind::chat;
}

} // namespace

// The key passes through usableApiKey before it is stored, so hasApiKey() and the Authorization
// header both go by the filtered value, not by what the caller passed in.
OpenAiCompatibleClient::OpenAiCompatibleClient(QNetworkAccessManager& network, QUrl baseUrl,
                                               std::optional<QString> apiKey, QString providerName, QString displayName)
    : m_network(network), m_baseUrl(std::move(baseUrl)), m_apiKey(api_http::usableApiKey(apiKey)),
      m_providerName(std::move(providerName)), m_displayName(std::move(displayName)) {}

QNetworkRequest OpenAiCompatibleClient::request(const QString& path) const {
    QNetworkRequest request = api_http::jsonRequest(api_http::join(m_baseUrl, path));
    if (m_apiKey)
        request.setRawHeader("Authorization", "Bearer " + m_apiKey->toUtf8());
    return request;
}

std::unique_ptr<ChatStream> OpenAiCompatibleClient::streamChat(const ChatRequest& chat) {
    Json messages = Json::array();
    if (chat.systemPrompt)
        messages.push_back({{"role", "system"}, {"content", chat.systemPrompt->toStdString()}});
    // The system prompt, when present, has to be in the array before this message. Each request
    // carries just this one user text, with no earlier turns.
    messages.push_back({{"role", "user"}, {"content", chat.userText.toStdString()}});

    Json body = Json::object();
    body["model"] = chat.model.toStdString();
    body["messages"] = std::move(messages);
    body["stream"] = true;
    // Without this the stream carries no token counts.
    body["stream_options"] = {{"include_usage", true}};

    // post() returns before any answer has arrived, so connection and HTTP errors surface later
    // through the ChatStream, not as a failure of this method.
    QNetworkReply* reply =
        m_network.post(request(QStringLiteral("/chat/completions")), QByteArray::fromStdString(body.dump()));
    return std::make_unique<ChatStream>(reply, std::make_unique<OpenAiStreamParser>(), api_http::formatHttpError);
}

QCoro::Task<Result<QList<ListedModel>>> OpenAiCompatibleClient::listModels() {
    const Result<Json> reply = co_await api_http::getJson(m_network, request(QStringLiteral("/models")));
    if (!reply)
        co_return Result<QList<ListedModel>>::failure(reply.error());
    co_return parseModelList(reply.value());
}

Result<QList<ListedModel>> OpenAiCompatibleClient::parseModelList(const Json& reply) {
    // The checks below run before data is dereferenced. A missing or non-array "data" fails the
    // whole list, while an empty array succeeds with no models.
    const auto data = reply.is_object() ? reply.find("data") : reply.end();
    if (!reply.is_object() || data == reply.end() || !data->is_array())
        return Result<QList<ListedModel>>::failure(QStringLiteral("Malformed reply from the server."));

    QList<ListedModel> models;
    for (const Json& entry : *data) {
        if (!entry.is_object())
            continue;
        const auto idField = entry.find("id");
        // An entry whose id is missing, empty or not a string is dropped on its own; the entries
        // around it are still listed.
        const QString id = idField != entry.end() ? stringOf(*idField) : QString();
        if (id.isEmpty())
            continue;

        ListedModel model;
        model.id = id;
        // The name is trimmed only to test whether it is blank. A blank one leaves displayName as
        // ListedModel initialised it, and any other is kept with its spaces.
        if (const auto name = entry.find("name"); name != entry.end()) {
            const QString displayName = stringOf(*name);
            if (!displayName.trimmed().isEmpty())
                model.displayName = displayName;
        }
        model.kinds = kindsFromModalities(entry);
        if (model.kinds.isEmpty())
            model.kinds = {kindFromId(id)};
        // Everything the vendor said about the model (OpenRouter's "pricing",
        // context length, …) travels on unchanged.
        model.extra = entry;
        models.append(std::move(model));
    }
    return Result<QList<ListedModel>>::success(std::move(models));
}
