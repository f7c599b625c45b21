// The i18n, i18nc, i18np and i18ncp tags: messages translated and filled in by the context's localizer.
#ifndef I18NTAGS_I18NTAG_H
#define I18NTAGS_I18NTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QList>

class I18nNode : public Quillet::Node
{
    Q_OBJECT
public:
    enum Kind {
        Plain,        // i18n
        WithContext,  // i18nc
        Plural,       // i18np
        PluralContext // i18ncp
    };

    // @p texts are the fixed operands of the kind in the order written (context, message, plural form);
    // @p arguments follow them, the count first for the plural kinds.
    I18nNode(Kind kind, const QList<Quillet::FilterExpression> &texts,
             const QList<Quillet::FilterExpression> &arguments, const QString &name, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    Kind m_kind;
    QList<Quillet::FilterExpression> m_texts;
    QList<Quillet::FilterExpression> m_arguments;
    QString m_name;
};

// {% i18n "text" [arg ...] [as name] %}, {% i18nc "context" "text" [arg ...] [as name] %},
// {% i18np "singular" "plural" count [arg ...] [as name] %}, {% i18ncp "context" "singular" "plural" count ... %}
class I18nNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    explicit I18nNodeFactory(I18nNode::Kind kind, QObject *parent = nullptr);
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;

private:
    I18nNode::Kind m_kind;
};

// Splits a trailing "as name" off @p words; throws the tag's form error for a name that is not plain.
QString takeAsName(QStringList *words, const QString &tag, const QString &form, const QString &content);

// The value handed to a localizer: SafeStrings as plain QStrings, which every localizer can format.
QVariant localizerArgument(const QVariant &value);

#endif
