/*
 * Posts a chat to an Ollama server as a streaming request and turns its model listing into
 * ListedModel entries. streamChat builds the JSON body and hands the network reply to a
 * ChatStream, paired with an OllamaStreamParser that reads the lines as they arrive. listModels
 * awaits the listing and passes the JSON to the static parseModelList, which uses neither the
 * network nor member state.
 */
#include "ai/clients/ollama_client.h"

#include "ai/chat_stream.h"
#include "ai/clients/api_http.h"
#include "ai/clients/ollama_stream_parser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

using Json = nlohmann::ordered_json;

// Gives an empty string for anything but a JSON string, because get<std::string>() throws on other
// types. Callers can then handle a wrong type like an empty value.
QString stringOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

OllamaClient::OllamaClient(QNetworkAccessManager& network, QUrl baseUrl)
    : m_network(network), m_baseUrl(std::move(baseUrl)) {}

std::unique_ptr<ChatStream> OllamaClient::streamChat(const ChatRequest& chat) {
    Json messages = Json::array();
    if (chat.systemPrompt)
        messages.push_back({{"role", "system"}, {"content", chat.systemPrompt->toStdString()}});
    messages.push_back({{"role", "user"}, {"content", chat.userText.toStdString()}});

    Json body = Json::object();
    body["model"] = chat.model.toStdString();
    body["messages"] = std::move(messages);
    // The server would stream anyway, but only when asked explicitly is that
    // guaranteed across versions and proxies in front of it.
    body["stream"] = true;

    QNetworkReply* reply = m_network.post(api_http::jsonRequest(api_http::join(m_baseUrl, QStringLiteral("/api/chat"))),
                                          QByteArray::fromStdString(body.dump()));
    // Error bodies are {"error": "…"}, which the shared formatter reads.
    return std::make_unique<ChatStream>(reply, std::make_unique<OllamaStreamParser>(), api_http::formatHttpError);
}

QCoro::Task<Result<QList<ListedModel>>> OllamaClient::listModels() {
    const Result<Json> reply = co_await api_http::getJson(
        m_network, api_http::jsonRequest(api_http::join(m_baseUrl, QStringLiteral("/api/tags"))));
    if (!reply)
        co_return Result<QList<ListedModel>>::failure(reply.error());
    co_return parseModelList(reply.value());
}

Result<QList<ListedModel>> OllamaClient::parseModelList(const Json& reply) {
    // list is dereferenced only once the object and end() checks have passed, so replies such as
    // [] or {} end in the failure below. An empty "models" array succeeds with no models.
    const auto list = reply.is_object() ? reply.find("models") : reply.end();
    if (!reply.is_object() || list == reply.end() || !list->is_array())
        return Result<QList<ListedModel>>::failure(QStringLiteral("Malformed reply from the server."));

    QList<ListedModel> models;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        QString name;
        if (const auto field = entry.find("name"); field != entry.end())
            name = stringOf(*field);
        // An entry {"name": "", "model": "llama3"} is listed as "llama3". With neither field
        // usable, only that entry is skipped.
        if (name.isEmpty())
            if (const auto field = entry.find("model"); field != entry.end())
                name = stringOf(*field);
        if (name.isEmpty())
            continue;

        ListedModel model;
        model.id = name;
        // The name alone decides, ignoring case: "nomic-embed-text" becomes embeddings, "llama3"
        // becomes chat.
        model.kinds = {name.contains(QLatin1String("embed"), Qt::CaseInsensitive) ? ModelKind::embeddings
                                                                                  : ModelKind::chat};
        model.extra = entry;
        models.append(std::move(model));
    }
    return Result<QList<ListedModel>>::success(std::move(models));
}
