#include "LedgerCommands.h"
#include "AuditarCommand.h"
#include "Cat52ExportarCommand.h"
#include "Cat52GuardarCommand.h"
#include "SintegraCommand.h"
#include "SpedCommand.h"

#include <QHash>

namespace LedgerCommands {

namespace {
// Where the usage lines put the verbs' options and their help's text.
constexpr int UsageIndent = 36;
constexpr int HelpIndent = 18;
const QString Program = QStringLiteral("kal02700-fiscal ");
} // namespace

const std::vector<std::unique_ptr<LedgerCommand>> &all()
{
    static const std::vector<std::unique_ptr<LedgerCommand>> commands = [] {
        std::vector<std::unique_ptr<LedgerCommand>> list;
        list.push_back(std::make_unique<AuditarCommand>());
        list.push_back(std::make_unique<SpedCommand>());
        list.push_back(std::make_unique<SintegraCommand>());
        list.push_back(std::make_unique<Cat52ExportarCommand>());
        list.push_back(std::make_unique<Cat52GuardarCommand>());
        return list;
    }();
    return commands;
}

const LedgerCommand *find(const QString &name)
{
    for (const auto &command : all())
        if (command->name() == name)
            return command.get();
    return nullptr;
}

QString valueName(const QString &option)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("db"), QStringLiteral("CONEXAO")},
        {QStringLiteral("cdfilial"), QStringLiteral("CODIGO")},
        {QStringLiteral("cdcaixa"), QStringLiteral("CODIGO")},
        {QStringLiteral("de"), QStringLiteral("dd/MM/yyyy")},
        {QStringLiteral("ate"), QStringLiteral("dd/MM/yyyy")},
        {QStringLiteral("dtreducao"), QStringLiteral("dd/MM/yyyy")},
        {QStringLiteral("formato"), QStringLiteral("texto|json|csv|planilha|html")},
        {QStringLiteral("saida"), QStringLiteral("ARQUIVO")},
        {QStringLiteral("pasta"), QStringLiteral("PASTA")},
        {QStringLiteral("arquivo"), QStringLiteral("ARQUIVO")},
        {QStringLiteral("cfop"), QStringLiteral("CFOP")},
        {QStringLiteral("cfop-st"), QStringLiteral("CFOP")},
    };
    return names.value(option);
}

QString usage()
{
    QString text;
    for (const auto &command : all()) {
        text += text.isEmpty() ? QStringLiteral("Uso: ") : QStringLiteral("     ");
        text += (Program + command->name()).leftJustified(UsageIndent - 5);
        QString line;
        for (const LedgerOption &option : command->options()) {
            if (option.newLine) {
                text += line + u'\n' + QString(UsageIndent, u' ');
                line.clear();
            }
            const QString shown = QStringLiteral("--%1 %2").arg(QLatin1String(option.name),
                                                                valueName(QLatin1String(option.name)));
            line += (line.isEmpty() ? QString() : QStringLiteral(" "))
                    + (option.required ? shown : QStringLiteral("[%1]").arg(shown));
        }
        text += line + u'\n';
    }
    return text;
}

QString help()
{
    QString verbs;
    for (const auto &command : all()) {
        const QStringList lines = command->help();
        for (qsizetype i = 0; i < lines.size(); ++i)
            verbs += (i == 0 ? (QStringLiteral("  ") + command->name()).leftJustified(HelpIndent)
                             : QString(HelpIndent, u' '))
                     + lines.at(i) + u'\n';
    }
    return usage()
           + QStringLiteral(
               "\n"
               "Livro fiscal da retaguarda: confere e exporta as Reduções Z gravadas pelo módulo (REDUCAOZ,\n"
               "IMPOSTOREDZ, ARQCAT52, com MOVCAIXA). Nunca altera uma Redução Z gravada.\n"
               "\n")
           + verbs
           + QStringLiteral(
               "\n"
               "Conexões: sqlite:CAMINHO, postgresql://USUARIO:SENHA@HOST:PORTA/BANCO ou odbc:CONEXAO.\n"
               "Sem --saida, a saída vai para a saída padrão. --cfop (5xxx) e --cfop-st (54xx) trocam 5102 e 5405\n"
               "no sped. Uma Redução Z que o validador recusaria fica fora do sped e do sintegra (saída 3).\n"
               "\n"
               "O banco é aberto só para leitura (cat52-guardar grava pelo módulo).\n"
               "\n"
               "Situação de saída: 0 feito (auditar: nenhuma ocorrência de erro); 3 auditar achou erro,\n"
               "sped deixou de fora uma Redução Z, ou cat52-exportar entregou um arquivo que não confere\n"
               "com o seu dia; 1 não foi possível concluir (banco, arquivo); 2 argumentos inválidos\n"
               "(uma conexão inválida também).\n");
}

} // namespace LedgerCommands
