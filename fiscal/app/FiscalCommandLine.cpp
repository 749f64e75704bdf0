#include "FiscalCommandLine.h"
#include "ConnectionString.h"
#include "LedgerValues.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace FiscalCommandLine {

namespace {
using Command = FiscalOptions::Command;

struct CommandOptions {
    const char *name;
    Command command;
    QStringList required;
    QStringList optional;
};

const QList<CommandOptions> &commands()
{
    static const QList<CommandOptions> list{
        {"auditar", Command::Auditar, {"db", "de", "ate"}, {"cdfilial", "cdcaixa", "formato", "saida"}},
        {"sped", Command::Sped, {"db", "cdfilial", "de", "ate"}, {"saida", "cfop", "cfop-st"}},
        {"sintegra", Command::Sintegra, {"db", "cdfilial", "de", "ate"}, {"saida"}},
        {"cat52-exportar", Command::Cat52Exportar, {"db", "cdfilial", "de", "ate", "pasta"}, {}},
        {"cat52-guardar", Command::Cat52Guardar, {"db", "cdfilial", "cdcaixa", "dtreducao", "arquivo"}, {}},
    };
    return list;
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "Uso: kal02700-fiscal auditar        --db CONEXAO [--cdfilial CODIGO] [--cdcaixa CODIGO] --de dd/MM/yyyy --ate "
        "dd/MM/yyyy\n"
        "                                    [--formato texto|json|csv|planilha|html] [--saida ARQUIVO]\n"
        "     kal02700-fiscal sped           --db CONEXAO --cdfilial CODIGO --de dd/MM/yyyy --ate dd/MM/yyyy [--saida "
        "ARQUIVO]\n"
        "                                    [--cfop CFOP] [--cfop-st CFOP]\n"
        "     kal02700-fiscal sintegra       --db CONEXAO --cdfilial CODIGO --de dd/MM/yyyy --ate dd/MM/yyyy [--saida "
        "ARQUIVO]\n"
        "     kal02700-fiscal cat52-exportar --db CONEXAO --cdfilial CODIGO --de dd/MM/yyyy --ate dd/MM/yyyy --pasta "
        "PASTA\n"
        "     kal02700-fiscal cat52-guardar  --db CONEXAO --cdfilial CODIGO --cdcaixa CODIGO --dtreducao dd/MM/yyyy "
        "--arquivo ARQUIVO\n");
}

QString help()
{
    return usage()
           + QStringLiteral(
               "\n"
               "Livro fiscal da retaguarda: confere e exporta as Reduções Z gravadas pelo módulo (REDUCAOZ,\n"
               "IMPOSTOREDZ, ARQCAT52, com MOVCAIXA). Nunca altera uma Redução Z gravada.\n"
               "\n"
               "  auditar         confere cada impressora em ordem de CRZ (CRZ, COO, grande total, vendas,\n"
               "                  totalizadores parciais, imposto, dias sem Redução Z, arquivos CAT-52) e\n"
               "                  lista as ocorrências em texto, JSON, CSV (para programas), planilha (\";\",\n"
               "                  vírgula decimal, para abrir numa planilha) ou numa página HTML.\n"
               "  sped            linhas C400, C405, C420 e C490 do ECF no EFD ICMS/IPI (ISO-8859-1, CR LF).\n"
               "  sintegra        registros 60M e 60A (126 caracteres, ASCII, CR LF).\n"
               "                  sped e sintegra geram só a parte do ECF: outro sistema as junta ao\n"
               "                  arquivo completo, que ele mesmo completa e entrega.\n"
               "  cat52-exportar  grava na pasta os arquivos CAT-52 guardados, byte a byte, e confere cada um.\n"
               "  cat52-guardar   guarda o arquivo CAT-52 de um dia cuja Redução Z está gravada e que\n"
               "                  ainda não tem arquivo daquele ECF (etapa CAT-52 que falhou ou foi\n"
               "                  interrompida); o ECF é o da série do registro E12 do arquivo.\n"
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

namespace {
using Values = QMap<QString, QString>;

// The command named first; nullptr (and the error) when there is none.
const CommandOptions *commandOf(const QString &first, QString &error)
{
    for (const CommandOptions &c : commands())
        if (first == QLatin1String(c.name))
            return &c;
    error = QStringLiteral("Comando desconhecido: \"%1\" (use auditar, sped, sintegra, cat52-exportar ou "
                           "cat52-guardar).")
                .arg(first);
    return nullptr;
}

// The options after the command, "--name value" or "--name=value", each
// once and known to the command. help is set by --help anywhere.
bool readValues(const QStringList &arguments, const CommandOptions &known, Values &values, bool &help, QString &error)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            help = true;
            return true;
        }
        if (!arg.startsWith(QLatin1String("--")) || arg.size() == 2) {
            error = QStringLiteral("Argumento inesperado: \"%1\".").arg(arg);
            return false;
        }
        QString name = arg.mid(2);
        QString value;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
        }
        if (!known.required.contains(name) && !known.optional.contains(name)) {
            error = QStringLiteral("Opção --%1 não existe no comando %2.").arg(name, QLatin1String(known.name));
            return false;
        }
        if (equals < 0) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("Falta o valor de --%1.").arg(name);
                return false;
            }
            value = arguments.at(++i);
        }
        if (values.contains(name)) {
            error = QStringLiteral("Opção --%1 repetida.").arg(name);
            return false;
        }
        values.insert(name, value);
    }
    for (const QString &name : known.required) {
        if (!values.contains(name)) {
            error = QStringLiteral("Falta a opção --%1 do comando %2.").arg(name, QLatin1String(known.name));
            return false;
        }
    }
    return true;
}

// The connection string, checked by the same rules as the host's: a string
// the connection would refuse or read otherwise than meant is a bad
// argument. The error never quotes it (it may carry a password).
bool takeConnection(const Values &values, FiscalOptions &options, QString &error)
{
    if (!values.contains(QStringLiteral("db")))
        return true;
    options.db = values.value(QStringLiteral("db"));
    const ConnectionString connection = ConnectionString::parse(options.db);
    if (!connection.isValid()) {
        error = QStringLiteral("--db: %1").arg(connection.error());
        return false;
    }
    return true;
}

bool takeCodesAndDays(const Values &values, FiscalOptions &options, QString &error)
{
    const struct {
        const char *name;
        QString &value;
        int width;
    } codes[] = {{"cdfilial", options.cdFilial, 4}, {"cdcaixa", options.cdCaixa, 3}};
    for (const auto &code : codes) {
        const QString name = QLatin1String(code.name);
        if (!values.contains(name))
            continue;
        code.value = values.value(name);
        if (code.value.isEmpty() || code.value.size() > code.width || code.value.trimmed().isEmpty()) {
            error = QStringLiteral("--%1: de 1 a %2 caracteres.").arg(name).arg(code.width);
            return false;
        }
    }
    const struct {
        const char *name;
        QDate &value;
    } days[] = {{"de", options.de}, {"ate", options.ate}, {"dtreducao", options.dtReducao}};
    for (const auto &day : days) {
        const QString name = QLatin1String(day.name);
        if (!values.contains(name))
            continue;
        day.value = LedgerValues::parseDay(values.value(name));
        if (!day.value.isValid()) {
            error = QStringLiteral("--%1: data inválida \"%2\" (use dd/MM/aaaa).").arg(name, values.value(name));
            return false;
        }
    }
    if (options.de.isValid() && options.ate.isValid() && options.de > options.ate) {
        error = QStringLiteral("--de (%1) depois de --ate (%2).")
                    .arg(LedgerValues::displayDay(options.de), LedgerValues::displayDay(options.ate));
        return false;
    }
    return true;
}

bool takeTexts(const Values &values, FiscalOptions &options, QString &error)
{
    if (values.contains(QStringLiteral("formato"))) {
        options.formato = values.value(QStringLiteral("formato"));
        static const QStringList formats{QStringLiteral("texto"), QStringLiteral("json"), QStringLiteral("csv"),
                                         QStringLiteral("planilha"), QStringLiteral("html")};
        if (!formats.contains(options.formato)) {
            error = QStringLiteral("--formato: use texto, json, csv, planilha ou html.");
            return false;
        }
    }
    // ECF sales are operations inside the state (the 5 group); those of
    // goods under tax substitution are the 54xx ones.
    static const QRegularExpression sale(QStringLiteral("^5[0-9]{3}$"));
    static const QRegularExpression substitution(QStringLiteral("^54[0-9]{2}$"));
    const struct {
        const char *name;
        QString *target;
        const QRegularExpression &pattern;
        const char *what;
    } cfops[] = {{"cfop", &options.cfop, sale, "um CFOP de venda dentro do estado (5xxx)"},
                 {"cfop-st", &options.cfopSt, substitution,
                  "um CFOP de venda dentro do estado com substituição tributária (54xx)"}};
    for (const auto &c : cfops) {
        if (!values.contains(QLatin1String(c.name)))
            continue;
        *c.target = values.value(QLatin1String(c.name));
        if (!c.pattern.match(*c.target).hasMatch()) {
            error = QStringLiteral("--%1: \"%2\" não é %3.")
                        .arg(QLatin1String(c.name), c.target->left(16), QString::fromUtf8(c.what));
            return false;
        }
    }
    for (const auto &[name, target] : {std::pair<const char *, QString *>{"saida", &options.saida},
                                       std::pair<const char *, QString *>{"pasta", &options.pasta},
                                       std::pair<const char *, QString *>{"arquivo", &options.arquivo}}) {
        if (!values.contains(QLatin1String(name)))
            continue;
        *target = values.value(QLatin1String(name));
        if (target->isEmpty()) {
            error = QStringLiteral("--%1: informe o caminho.").arg(QLatin1String(name));
            return false;
        }
    }
    return true;
}
} // namespace

std::optional<FiscalOptions> parse(const QStringList &arguments, QString &error)
{
    FiscalOptions options;
    if (arguments.isEmpty()) {
        error = QStringLiteral("Informe o comando: auditar, sped, sintegra, cat52-exportar ou cat52-guardar.");
        return std::nullopt;
    }
    const QString first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("ajuda"))
        return options; // Help
    const CommandOptions *known = commandOf(first, error);
    if (!known)
        return std::nullopt;
    options.command = known->command;
    Values values;
    bool help = false;
    if (!readValues(arguments, *known, values, help, error))
        return std::nullopt;
    if (help) {
        options.command = Command::Help;
        return options;
    }
    if (!takeConnection(values, options, error) || !takeCodesAndDays(values, options, error)
        || !takeTexts(values, options, error))
        return std::nullopt;
    return options;
}

} // namespace FiscalCommandLine
