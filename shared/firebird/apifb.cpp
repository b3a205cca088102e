// The functions of the Firebird client's C interface that the programs
// call, defined here so that no program links the client library: each
// one forwards to the same function of the library loaded at run time
// (clientefb.h), resolved at its first call. A missing library raises
// ErroClienteFirebird from the first call instead of stopping the program
// before it starts.
#include "firebird/clientefb.h"

#include <cstdarg>
#include <ibase.h>

namespace {

// The type only: the address of a function that is not defined here (such
// as isc_start_multiple) must not be taken.
template <typename F> F resolvida(const char* nome) {
    // funcaoDoCliente throws ErroClienteFirebird instead of returning null when the library or the
    // export is missing, so the pointer cast here is never null.
    return reinterpret_cast<F>(tavik::firebird::funcaoDoCliente(nome));
}

} // namespace

// Resolved once per function; a call that raised is tried again next time.
#define TAVIK_REPASSA(nome, ...)                                                                   \
    static const auto funcao = resolvida<decltype(&::nome)>(#nome);                                \
    return funcao(__VA_ARGS__)

// The function-local static inside TAVIK_REPASSA is initialized at the first call, and C++ makes
// that initialization thread-safe; the lookup itself is also serialized by the mutex in
// funcaoDoCliente. decltype(&::nome) takes the pointer type from the ibase.h declaration, so the
// arguments pass through unchanged.
ISC_LONG ISC_EXPORT fb_interpret(ISC_SCHAR* a, unsigned int b, const ISC_STATUS** c) {
    TAVIK_REPASSA(fb_interpret, a, b, c);
}

// Like every ISC call, the status vector is filled on failure and the returned value is its second
// element, zero on success.
ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* a, short b, const ISC_SCHAR* c,
                                          isc_db_handle* d, short e, const ISC_SCHAR* f) {
    TAVIK_REPASSA(isc_attach_database, a, b, c, d, e, f);
}

ISC_STATUS ISC_EXPORT isc_close_blob(ISC_STATUS* a, isc_blob_handle* b) {
    TAVIK_REPASSA(isc_close_blob, a, b);
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* a, isc_tr_handle* b) {
    TAVIK_REPASSA(isc_commit_transaction, a, b);
}

ISC_STATUS ISC_EXPORT isc_create_database(ISC_STATUS* a, short b, const ISC_SCHAR* c,
                                          isc_db_handle* d, short e, const ISC_SCHAR* f, short g) {
    TAVIK_REPASSA(isc_create_database, a, b, c, d, e, f, g);
}

// The decode functions return void; returning funcao(...) is still allowed because the call is
// itself a void expression.
void ISC_EXPORT isc_decode_sql_date(const ISC_DATE* a, void* b) {
    TAVIK_REPASSA(isc_decode_sql_date, a, b);
}

void ISC_EXPORT isc_decode_sql_time(const ISC_TIME* a, void* b) {
    TAVIK_REPASSA(isc_decode_sql_time, a, b);
}

void ISC_EXPORT isc_decode_timestamp(const ISC_TIMESTAMP* a, void* b) {
    TAVIK_REPASSA(isc_decode_timestamp, a, b);
}

ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* a, isc_db_handle* b) {
    TAVIK_REPASSA(isc_detach_database, a, b);
}

ISC_STATUS ISC_EXPORT isc_drop_database(ISC_STATUS* a, isc_db_handle* b) {
    TAVIK_REPASSA(isc_drop_database, a, b);
}

ISC_STATUS ISC_EXPORT isc_dsql_allocate_statement(ISC_STATUS* a, isc_db_handle* b,
                                                  isc_stmt_handle* c) {
    TAVIK_REPASSA(isc_dsql_allocate_statement, a, b, c);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* a, isc_stmt_handle* b, unsigned short c,
                                        XSQLDA* d) {
    TAVIK_REPASSA(isc_dsql_describe, a, b, c, d);
}

ISC_STATUS ISC_EXPORT isc_dsql_describe_bind(ISC_STATUS* a, isc_stmt_handle* b, unsigned short c,
                                             XSQLDA* d) {
    TAVIK_REPASSA(isc_dsql_describe_bind, a, b, c, d);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute(ISC_STATUS* a, isc_tr_handle* b, isc_stmt_handle* c,
                                       unsigned short d, const XSQLDA* e) {
    TAVIK_REPASSA(isc_dsql_execute, a, b, c, d, e);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute2(ISC_STATUS* a, isc_tr_handle* b, isc_stmt_handle* c,
                                        unsigned short d, const XSQLDA* e, const XSQLDA* f) {
    TAVIK_REPASSA(isc_dsql_execute2, a, b, c, d, e, f);
}

ISC_STATUS ISC_EXPORT isc_dsql_execute_immediate(ISC_STATUS* a, isc_db_handle* b, isc_tr_handle* c,
                                                 unsigned short d, const ISC_SCHAR* e,
                                                 unsigned short f, const XSQLDA* g) {
    TAVIK_REPASSA(isc_dsql_execute_immediate, a, b, c, d, e, f, g);
}

ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* a, isc_stmt_handle* b, unsigned short c,
                                     const XSQLDA* d) {
    TAVIK_REPASSA(isc_dsql_fetch, a, b, c, d);
}

// The last argument chooses whether the statement is closed or dropped; it passes through
// unchanged.
ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* a, isc_stmt_handle* b, unsigned short c) {
    TAVIK_REPASSA(isc_dsql_free_statement, a, b, c);
}

ISC_STATUS ISC_EXPORT isc_dsql_prepare(ISC_STATUS* a, isc_tr_handle* b, isc_stmt_handle* c,
                                       unsigned short d, const ISC_SCHAR* e, unsigned short f,
                                       XSQLDA* g) {
    TAVIK_REPASSA(isc_dsql_prepare, a, b, c, d, e, f, g);
}

ISC_STATUS ISC_EXPORT isc_dsql_sql_info(ISC_STATUS* a, isc_stmt_handle* b, short c,
                                        const ISC_SCHAR* d, short e, ISC_SCHAR* f) {
    TAVIK_REPASSA(isc_dsql_sql_info, a, b, c, d, e, f);
}

ISC_STATUS ISC_EXPORT isc_get_segment(ISC_STATUS* a, isc_blob_handle* b, unsigned short* c,
                                      unsigned short d, ISC_SCHAR* e) {
    TAVIK_REPASSA(isc_get_segment, a, b, c, d, e);
}

ISC_STATUS ISC_EXPORT isc_open_blob2(ISC_STATUS* a, isc_db_handle* b, isc_tr_handle* c,
                                     isc_blob_handle* d, ISC_QUAD* e, ISC_USHORT f,
                                     const ISC_UCHAR* g) {
    TAVIK_REPASSA(isc_open_blob2, a, b, c, d, e, f, g);
}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* a, isc_tr_handle* b) {
    TAVIK_REPASSA(isc_rollback_transaction, a, b);
}

ISC_STATUS ISC_EXPORT isc_service_attach(ISC_STATUS* a, unsigned short b, const ISC_SCHAR* c,
                                         isc_svc_handle* d, unsigned short e, const ISC_SCHAR* f) {
    TAVIK_REPASSA(isc_service_attach, a, b, c, d, e, f);
}

ISC_STATUS ISC_EXPORT isc_service_detach(ISC_STATUS* a, isc_svc_handle* b) {
    TAVIK_REPASSA(isc_service_detach, a, b);
}

ISC_STATUS ISC_EXPORT isc_service_query(ISC_STATUS* a, isc_svc_handle* b, isc_resv_handle* c,
                                        unsigned short d, const ISC_SCHAR* e, unsigned short f,
                                        const ISC_SCHAR* g, unsigned short h, ISC_SCHAR* i) {
    TAVIK_REPASSA(isc_service_query, a, b, c, d, e, f, g, h, i);
}

ISC_STATUS ISC_EXPORT isc_service_start(ISC_STATUS* a, isc_svc_handle* b, isc_resv_handle* c,
                                        unsigned short d, const ISC_SCHAR* e) {
    TAVIK_REPASSA(isc_service_start, a, b, c, d, e);
}

ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS* a) {
    TAVIK_REPASSA(isc_sqlcode, a);
}

// Reads a little-endian integer of b bytes, as found in the info buffers of isc_dsql_sql_info and
// isc_service_query.
ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* a, short b) {
    TAVIK_REPASSA(isc_vax_integer, a, b);
}

// A variadic function cannot pass its arguments on: the (database, TPB
// length, TPB) triples become the transaction existence block of
// isc_start_multiple, laid out as the client library reads it.
ISC_STATUS ISC_EXPORT_VARARG isc_start_transaction(ISC_STATUS* status, isc_tr_handle* tr,
                                                   short quantos, ...) {
    // Member order and types must match the client's transaction existence block exactly, since
    // the library reads the array by layout: a handle pointer, an int length, then the TPB
    // pointer.
    struct Teb {
        isc_db_handle* banco;
        int tamanhoTpb;
        const ISC_SCHAR* tpb;
    };
    // A refused count never reaches va_arg or the array: the status vector is filled by hand in
    // the usual three-element form and its error code returned. Example: quantos = 0 leaves status
    // {isc_arg_gds, isc_bad_teb_form, isc_arg_end} and returns isc_bad_teb_form.
    if (quantos <= 0 || quantos > 16) {
        status[0] = isc_arg_gds;
        status[1] = isc_bad_teb_form;
        status[2] = isc_arg_end;
        return status[1];
    }
    // Sized to the upper bound checked above, so at most blocos[15] is written; only the first
    // quantos entries are filled.
    Teb blocos[16];
    va_list argumentos;
    va_start(argumentos, quantos);
    // The TPB length is read as int because a short or char argument in a variadic call is
    // promoted to int; reading it as short would be undefined. Callers must pass each triple in
    // the order database, length, TPB.
    for (short i = 0; i < quantos; ++i) {
        blocos[i].banco = va_arg(argumentos, isc_db_handle*);
        blocos[i].tamanhoTpb = va_arg(argumentos, int);
        blocos[i].tpb = va_arg(argumentos, const ISC_SCHAR*);
    }
    // Every argument is already copied out, so the list is closed before the forwarded call.
    va_end(argumentos);
    // blocos converts to the pointer the library expects and is read for quantos entries only; it
    // stays alive until the forwarded call returns.
    TAVIK_REPASSA(isc_start_multiple, status, tr, quantos, blocos);
}
