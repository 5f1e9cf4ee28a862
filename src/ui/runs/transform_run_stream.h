#pragma once

#include <QObject>
#include <QString>

// One transform run as a screen follows it: after start(), output() carries
// the whole output so far after every piece, then exactly one of finished()
// or failed() follows. cancel() stops it; nothing is emitted after.
class TransformRunStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void cancel() = 0;

Q_SIGNALS:
    void output(const QString& wholeOutputSoFar);
    void finished();
    void failed(const QString& errorText);
};
