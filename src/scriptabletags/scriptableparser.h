// ScriptableParser: the parser as a script's tag factory sees it.
#ifndef QUILLET_SCRIPTABLEPARSER_H
#define QUILLET_SCRIPTABLEPARSER_H

#include "quillet_global_p.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtQml/QJSValue>

namespace Quillet
{
class Parser;
}

/// Lets a script tag factory parse the body of its tag and read tokens.
/// The factory call that hands it to the script owns it: scripts that keep
/// it find a dead wrapper afterwards.
class QUILLET_AUTOTEST_EXPORT ScriptableParser : public QObject
{
    Q_OBJECT
public:
    explicit ScriptableParser(Quillet::Parser *p, QObject *parent = nullptr);

public Q_SLOTS:
    QList<QObject *> parse(QObject *parent, const QString &stopAt);
    QList<QObject *> parse(QObject *parent, const QStringList &stopAt);
    QList<QObject *> parse(QObject *parent);

    void skipPast(const QString &tag);

    /// The next token as an object with "tokenType" and "content".
    QJSValue takeNextToken();
    bool hasNextToken() const;
    void removeNextToken();

    void loadLib(const QString &name);

private:
    QPointer<Quillet::Parser> m_parser;
};

#endif
