/*
 * Wraps the Firebird client's C calls in two owning classes. Banco holds an attachment and its
 * dialect, and Transacao holds a transaction started lazily on a Banco. The free function executa
 * prepares one statement, binds text parameters, runs it and turns each row's columns into text
 * through valorDe. Blobs are read in the same transaction. Every client call writes into a status
 * array that verifica turns into an ErroFirebird carrying the server's full message. Local helpers
 * release descriptor areas and statement handles on scope exit, so a thrown error leaks nothing.
 */
#include "fbcliente.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavik::script {

namespace {

void acrescenta(std::vector<char>& dpb, char item, const QByteArray& valor) {
    // An empty value adds nothing, so an empty user or role falls back to the client's defaults.
    // The length is a single byte, so values are cut to 255 bytes.
    if (valor.isEmpty())
        return;
    const int tamanho = std::min<int>(valor.size(), 255);
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(tamanho));
    dpb.insert(dpb.end(), valor.constData(), valor.constData() + tamanho);
}

void acrescentaInteiro(std::vector<char>& dpb, char item, int valor) {
    dpb.push_back(item);
    dpb.push_back(4);
    // This writes four bytes, low byte first. For example 8192 is written as 00 20 00 00.
    for (int i = 0; i < 4; ++i)
        dpb.push_back(static_cast<char>((valor >> (8 * i)) & 0xff));
}

std::vector<char> blocoDeParametros(const ParametrosConexao& p) {
    // The block must begin with its version byte, before any item.
    std::vector<char> dpb{isc_dpb_version1};
    acrescenta(dpb, isc_dpb_user_name, p.usuario);
    acrescenta(dpb, isc_dpb_password, p.senha);
    acrescenta(dpb, isc_dpb_sql_role_name, p.papel);
    acrescenta(dpb, isc_dpb_lc_ctype, p.charset);
    return dpb;
}

// The SQL descriptor area with room for n items, freed on scope exit.
struct Area {
    explicit Area(int n) {
        // At least one slot is kept. calloc zeroes the area, so the fields not set here start
        // empty.
        n = std::max(n, 1);
        da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        da->version = SQLDA_VERSION1;
        da->sqln = static_cast<short>(n);
    }
    ~Area() { std::free(da); }
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;
    XSQLDA* da;
};

struct Instrucao {
    isc_stmt_handle h = 0;
    ~Instrucao() {
        if (h) {
            ISC_STATUS_ARRAY st;
            // DSQL_drop releases the statement on every path out of executa, including a throw.
            // Errors from the release are ignored.
            isc_dsql_free_statement(st, &h, DSQL_drop);
        }
    }
};

TipoComando tipoDe(isc_stmt_handle* h) {
    ISC_STATUS_ARRAY st;
    char pedido[] = {isc_info_sql_stmt_type};
    char resposta[16] = {};
    isc_dsql_sql_info(st, h, sizeof pedido, pedido, sizeof resposta, resposta);
    verifica(st);
    if (resposta[0] != isc_info_sql_stmt_type)
        return TipoComando::Outro;
    // The reply is the item byte, a two-byte length and then the value in that many bytes.
    // isc_vax_integer reads both numbers low byte first.
    const short tamanho = static_cast<short>(isc_vax_integer(resposta + 1, 2));
    const long valor = isc_vax_integer(resposta + 3, tamanho);
    switch (valor) {
    case isc_info_sql_stmt_select:
        return TipoComando::Select;
    case isc_info_sql_stmt_insert:
        return TipoComando::Insert;
    case isc_info_sql_stmt_update:
        return TipoComando::Update;
    case isc_info_sql_stmt_delete:
        return TipoComando::Delete;
    case isc_info_sql_stmt_ddl:
        return TipoComando::Ddl;
    case isc_info_sql_stmt_exec_procedure:
        return TipoComando::ExecProcedure;
    case isc_info_sql_stmt_start_trans:
        return TipoComando::StartTrans;
    case isc_info_sql_stmt_commit:
        return TipoComando::Commit;
    case isc_info_sql_stmt_rollback:
        return TipoComando::Rollback;
    case isc_info_sql_stmt_select_for_upd:
        return TipoComando::SelectForUpdate;
    case isc_info_sql_stmt_set_generator:
        return TipoComando::SetGenerator;
    default:
        return TipoComando::Outro;
    }
}

QByteArray decimal(ISC_INT64 valor, int escala) {
    // A positive scale pads with zeros. For example 12 with scale 2 gives "1200".
    if (escala >= 0) {
        QByteArray texto = QByteArray::number(static_cast<qlonglong>(valor));
        return escala == 0 ? texto : texto + QByteArray(escala, '0');
    }
    const bool negativo = valor < 0;
    // Magnitude as unsigned: the smallest INT64 has no positive twin.
    unsigned long long magnitude = negativo ? 0ULL - static_cast<unsigned long long>(valor)
                                            : static_cast<unsigned long long>(valor);
    QByteArray digitos = QByteArray::number(magnitude);
    const int casas = -escala;
    // Zeros are added in front until at least one digit stands before the point. For example 5
    // with scale -3 becomes "0005" and then "0.005". For -7 with scale -1, the magnitude gives
    // "07", then "0.7", then "-0.7".
    if (digitos.size() <= casas)
        digitos.prepend(QByteArray(casas - digitos.size() + 1, '0'));
    digitos.insert(digitos.size() - casas, '.');
    return negativo ? '-' + digitos : digitos;
}

QByteArray doisDigitos(int v) {
    return QByteArray::number(v).rightJustified(2, '0');
}

QByteArray dataTexto(const tm& t) {
    // tm counts years from 1900 and months from 0, so both are shifted.
    return QByteArray::number(t.tm_year + 1900).rightJustified(4, '0') + '-' +
           doisDigitos(t.tm_mon + 1) + '-' + doisDigitos(t.tm_mday);
}
QByteArray horaTexto(const tm& t) {
    return doisDigitos(t.tm_hour) + ':' + doisDigitos(t.tm_min) + ':' + doisDigitos(t.tm_sec);
}

QByteArray leBlob(Banco& banco, Transacao& transacao, ISC_QUAD id) {
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    isc_open_blob2(st, banco.handle(), transacao.handle(), &blob, &id, 0, nullptr);
    verifica(st);
    QByteArray conteudo;
    char pedaco[16384];
    for (;;) {
        unsigned short lidos = 0;
        // A result of 0 means a whole segment was read, and isc_segment means part of a longer
        // one. Both are kept. Any other result ends the loop.
        const ISC_STATUS r = isc_get_segment(st, &blob, &lidos, sizeof pedaco, pedaco);
        if (r != 0 && r != isc_segment)
            break;
        conteudo.append(pedaco, lidos);
    }
    // End of blob is the normal stop. The blob is closed with a second status, so an earlier read
    // error survives to be raised.
    const bool fimNormal = st[1] == isc_segstr_eof;
    ISC_STATUS_ARRAY st2;
    isc_close_blob(st2, &blob);
    if (!fimNormal)
        verifica(st);
    return conteudo;
}

Valor valorDe(Banco& banco, Transacao& transacao, const XSQLVAR& v) {
    // The low bit of sqltype marks a nullable column. A negative indicator means NULL.
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return std::nullopt;
    const char* d = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_TEXT:
        // CHAR comes back at its full declared length, padding included.
        return QByteArray(d, v.sqllen);
    case SQL_VARYING: {
        short n;
        // VARCHAR data starts with a two-byte length, followed by the bytes.
        std::memcpy(&n, d, sizeof n);
        return QByteArray(d + sizeof n, n);
    }
    case SQL_SHORT: {
        short n;
        std::memcpy(&n, d, sizeof n);
        return decimal(n, v.sqlscale);
    }
    case SQL_LONG: {
        ISC_LONG n;
        std::memcpy(&n, d, sizeof n);
        return decimal(n, v.sqlscale);
    }
    case SQL_INT64: {
        ISC_INT64 n;
        std::memcpy(&n, d, sizeof n);
        return decimal(n, v.sqlscale);
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, d, sizeof f);
        // Nine significant digits for float and seventeen for double are enough to give back the
        // stored binary value.
        return QByteArray::number(f, 'g', 9);
    }
    case SQL_DOUBLE: {
        double f;
        std::memcpy(&f, d, sizeof f);
        return QByteArray::number(f, 'g', 17);
    }
    case SQL_TYPE_DATE: {
        tm t{};
        isc_decode_sql_date(reinterpret_cast<const ISC_DATE*>(d), &t);
        return dataTexto(t);
    }
    case SQL_TYPE_TIME: {
        tm t{};
        isc_decode_sql_time(reinterpret_cast<const ISC_TIME*>(d), &t);
        return horaTexto(t);
    }
    case SQL_TIMESTAMP: {
        tm t{};
        isc_decode_timestamp(reinterpret_cast<const ISC_TIMESTAMP*>(d), &t);
        return dataTexto(t) + ' ' + horaTexto(t);
    }
    case SQL_BOOLEAN:
        return *d ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, d, sizeof id);
        return leBlob(banco, transacao, id);
    }
    default:
        // Types not handled here come back as "?" rather than failing the row.
        return QByteArrayLiteral("?");
    }
}

// Room for every output column, owned by the caller for the fetch loop.
struct Buffers {
    std::vector<std::vector<char>> dados;
    std::vector<short> indicadores;
    void prepara(XSQLDA* da) {
        dados.resize(da->sqld);
        indicadores.assign(da->sqld, 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            int tamanho = v.sqllen;
            // VARCHAR needs room for its two-byte length prefix besides sqllen.
            if ((v.sqltype & ~1) == SQL_VARYING)
                tamanho += sizeof(short);
            // Every buffer gets at least 8 bytes plus 8 more. The vectors are sized before data()
            // is taken, so the pointers placed in the XSQLVARs stay valid while Buffers lives and
            // is not prepared again.
            dados[i].assign(std::max(tamanho, 8) + 8, 0);
            v.sqldata = dados[i].data();
            v.sqlind = &indicadores[i];
        }
    }
};

} // namespace

void verifica(const ISC_STATUS* status) {
    // An error is a status that begins with 1 followed by a nonzero code. Anything else, warnings
    // included, returns.
    if (!(status[0] == 1 && status[1] != 0))
        return;
    const long codigo = isc_sqlcode(status);
    std::string texto;
    char linha[1024];
    const ISC_STATUS* p = status;
    // fb_interpret moves p through the status one message at a time. The messages are joined with
    // line breaks.
    while (fb_interpret(linha, sizeof linha, &p) > 0) {
        if (!texto.empty())
            texto += "\n";
        texto += linha;
    }
    throw ErroFirebird(texto.empty() ? std::string("Firebird error") : texto, codigo);
}

Banco::~Banco() {
    if (db) {
        ISC_STATUS_ARRAY st;
        // Detach errors are ignored in the destructor.
        isc_detach_database(st, &db);
    }
}

std::unique_ptr<Banco> Banco::conecta(const ParametrosConexao& parametros) {
    std::unique_ptr<Banco> banco(new Banco);
    banco->dialetoSql = parametros.dialeto;
    // The dialect is not part of the attach block. It is kept in the object and used when
    // statements are prepared.
    std::vector<char> dpb = blocoDeParametros(parametros);
    ISC_STATUS_ARRAY st;
    isc_attach_database(st, static_cast<short>(parametros.banco.size()),
                        parametros.banco.constData(), &banco->db, static_cast<short>(dpb.size()),
                        dpb.data());
    verifica(st);
    return banco;
}

std::unique_ptr<Banco> Banco::cria(const ParametrosConexao& parametros,
                                   const QByteArray& charsetPadrao, int tamanhoPagina,
                                   bool gravacaoForcada) {
    std::unique_ptr<Banco> banco(new Banco);
    banco->dialetoSql = parametros.dialeto;
    std::vector<char> dpb = blocoDeParametros(parametros);
    // The default character set, dialect, page size and forced writes only matter when creating a
    // database, so they are added to the block only here.
    acrescenta(dpb, isc_dpb_set_db_charset, charsetPadrao);
    acrescentaInteiro(dpb, isc_dpb_sql_dialect, parametros.dialeto);
    if (tamanhoPagina > 0)
        acrescentaInteiro(dpb, isc_dpb_page_size, tamanhoPagina);
    // Forced writes are the server's default, so the item is only sent to turn them off.
    if (!gravacaoForcada)
        acrescentaInteiro(dpb, isc_dpb_force_write, 0);
    ISC_STATUS_ARRAY st;
    isc_create_database(st, static_cast<short>(parametros.banco.size()),
                        parametros.banco.constData(), &banco->db, static_cast<short>(dpb.size()),
                        dpb.data(), 0);
    verifica(st);
    return banco;
}

std::unique_ptr<Banco> Banco::adota(isc_db_handle handle, int dialeto) {
    // No call is made here. The object just takes ownership of the handle and detaches it when
    // destroyed.
    std::unique_ptr<Banco> banco(new Banco);
    banco->db = handle;
    banco->dialetoSql = dialeto;
    return banco;
}

void Banco::apaga() {
    ISC_STATUS_ARRAY st;
    isc_drop_database(st, &db);
    verifica(st);
    // The handle is cleared only after a successful drop. A failed drop leaves the object
    // attached.
    db = 0;
}

void Banco::desconecta() {
    if (!db)
        return;
    ISC_STATUS_ARRAY st;
    isc_detach_database(st, &db);
    // The handle is cleared before the status is checked, so a failed detach still leaves the
    // object detached and the destructor will not try again.
    db = 0;
    verifica(st);
}

Transacao::~Transacao() {
    if (tr) {
        ISC_STATUS_ARRAY st;
        // Rollback errors are ignored in the destructor.
        isc_rollback_transaction(st, &tr);
    }
}

void Transacao::inicia() {
    if (tr)
        return;
    // Read committed, waiting for locks: what a script expects of a
    // connection that other programs may use at the same time.
    static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                         isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS_ARRAY st;
    // One database is given, with its transaction parameter block.
    isc_start_transaction(st, &tr, 1, banco.handle(), static_cast<unsigned short>(sizeof tpb), tpb);
    verifica(st);
}

void Transacao::confirma() {
    if (!tr)
        return;
    ISC_STATUS_ARRAY st;
    isc_commit_transaction(st, &tr);
    verifica(st);
}

void Transacao::desfaz() {
    if (!tr)
        return;
    ISC_STATUS_ARRAY st;
    isc_rollback_transaction(st, &tr);
    // The handle is cleared before the check, so even a failed rollback leaves no transaction
    // recorded.
    tr = 0;
    verifica(st);
}

isc_tr_handle* Transacao::handle() {
    // Every caller that needs a transaction handle comes through here, so the first statement
    // after a commit or rollback opens a new transaction.
    inicia();
    return &tr;
}

Resultado executa(Banco& banco, Transacao& transacao, const QByteArray& sql,
                  const QList<QByteArray>& parametros) {
    ISC_STATUS_ARRAY st;
    Instrucao instrucao;
    isc_dsql_allocate_statement(st, banco.handle(), &instrucao.h);
    verifica(st);

    // Twenty output columns are guessed first. If the statement has more, sqld reports the real
    // count and the statement is described again into an area that fits.
    auto saida = std::make_unique<Area>(20);
    const unsigned short dialeto = static_cast<unsigned short>(banco.dialeto());
    // Length 0: the text is read up to its closing zero, so a statement may be
    // longer than the 64 KB that the length field can state.
    isc_dsql_prepare(st, transacao.handle(), &instrucao.h, 0, sql.constData(), dialeto, saida->da);
    verifica(st);
    if (saida->da->sqld > saida->da->sqln) {
        saida = std::make_unique<Area>(saida->da->sqld);
        isc_dsql_describe(st, &instrucao.h, dialeto, saida->da);
        verifica(st);
    }
    Resultado resultado;
    resultado.tipo = tipoDe(&instrucao.h);

    Area entrada(static_cast<int>(parametros.size()));
    XSQLDA* daEntrada = nullptr;
    std::vector<short> indicadoresEntrada(parametros.size(), 0);
    if (!parametros.isEmpty()) {
        // The statement's parameters are described only to check their count. Each one is then
        // replaced by a nullable text value, with indicator 0 meaning not NULL, and the server
        // converts it to the declared type.
        isc_dsql_describe_bind(st, &instrucao.h, dialeto, entrada.da);
        verifica(st);
        if (entrada.da->sqld != parametros.size())
            throw ErroFirebird("statement parameters do not match the values given", -804);
        for (int i = 0; i < entrada.da->sqld; ++i) {
            XSQLVAR& v = entrada.da->sqlvar[i];
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = 0;
            v.sqlscale = 0;
            v.sqllen = static_cast<short>(parametros[i].size());
            v.sqldata = const_cast<char*>(parametros[i].constData());
            v.sqlind = &indicadoresEntrada[i];
        }
        daEntrada = entrada.da;
    }

    Buffers buffers;
    buffers.prepara(saida->da);
    const bool temSaida = saida->da->sqld > 0;
    // An EXECUTE PROCEDURE with outputs returns its single row through execute2, with no cursor to
    // fetch from.
    if (resultado.tipo == TipoComando::ExecProcedure && temSaida) {
        isc_dsql_execute2(st, transacao.handle(), &instrucao.h, dialeto, daEntrada, saida->da);
        verifica(st);
        Linha linha;
        for (int i = 0; i < saida->da->sqld; ++i)
            linha.append(valorDe(banco, transacao, saida->da->sqlvar[i]));
        resultado.linhas.append(linha);
        return resultado;
    }
    isc_dsql_execute(st, transacao.handle(), &instrucao.h, dialeto, daEntrada);
    verifica(st);
    // Only SELECT statements open a cursor. Any other statement is finished after execute.
    if (resultado.tipo != TipoComando::Select && resultado.tipo != TipoComando::SelectForUpdate)
        return resultado;
    for (;;) {
        const ISC_STATUS r = isc_dsql_fetch(st, &instrucao.h, dialeto, saida->da);
        // 100 means no more rows. Any other nonzero status is raised by verifica.
        if (r == 100)
            break;
        verifica(st);
        Linha linha;
        linha.reserve(saida->da->sqld);
        for (int i = 0; i < saida->da->sqld; ++i)
            linha.append(valorDe(banco, transacao, saida->da->sqlvar[i]));
        resultado.linhas.append(std::move(linha));
    }
    return resultado;
}

void executaImediato(isc_db_handle* db, isc_tr_handle* tr, const QByteArray& sql, int dialeto) {
    ISC_STATUS_ARRAY st;
    // Length 0 makes the client read the text up to its closing zero, as in the prepare above. No
    // input area is given, so the statement takes no parameters.
    isc_dsql_execute_immediate(st, db, tr, static_cast<unsigned short>(0), sql.constData(),
                               static_cast<unsigned short>(dialeto), nullptr);
    verifica(st);
}

} // namespace tavik::script
