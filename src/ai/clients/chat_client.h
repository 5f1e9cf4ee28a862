#pragma once

#include "ai/chat_types.h"
#include "core/utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>
#include <memory>

class ChatStream;

// A client for one vendor's chat API at one base address with one key.
// Clients are cheap; they share the application's QNetworkAccessManager.
class ChatClient {
public:
    virtual ~ChatClient() = default;

    // Sends the request at once. The returned stream owns the HTTP request;
    // destroying or cancelling it aborts the request.
    virtual std::unique_ptr<ChatStream> streamChat(const ChatRequest& request) = 0;

    // The provider's model list, every page of it, in the order received.
    // Fails with a readable message (HTTP status first, e.g. "401 Invalid key").
    virtual QCoro::Task<Result<QList<ListedModel>>> listModels() = 0;

    // Base address the client talks to (for diagnostics and tests).
    virtual QUrl baseUrl() const = 0;
    // Whether a key is sent with every request.
    virtual bool hasApiKey() const = 0;
};
