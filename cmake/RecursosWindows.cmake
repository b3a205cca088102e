# The Windows resources of a program: icon, application manifest and a
# version resource carrying the build's version, which the updater reads
# back from the installed executables. Nothing happens on other systems.
#
#   tavik_recursos_windows(ALVO NOME "Tranzel" DESCRICAO "Transferência de arquivos")
set(TAVIK_ICONE ${CMAKE_CURRENT_LIST_DIR}/windows/tavik.ico)
set(TAVIK_MANIFESTO ${CMAKE_CURRENT_LIST_DIR}/windows/programa.manifest)
set(_TAVIK_RC_MODELO ${CMAKE_CURRENT_LIST_DIR}/windows/programa.rc.in)

if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "the project version must have four numbers, not '${PROJECT_VERSION}'")
endif()
set(TAVIK_VERSAO ${PROJECT_VERSION})
string(REPLACE "." "," TAVIK_VERSAO_VIRGULAS ${TAVIK_VERSAO})

function(tavik_recursos_windows alvo)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NOME;DESCRICAO" "")
    if(NOT WIN32)
        return()
    endif()
    set(TAVIK_RC_NOME ${ARG_NOME})
    set(TAVIK_RC_DESCRICAO ${ARG_DESCRICAO})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${alvo}.rc)
    configure_file(${_TAVIK_RC_MODELO} ${rc} @ONLY)
    target_sources(${alvo} PRIVATE ${rc})
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${TAVIK_ICONE} ${TAVIK_MANIFESTO})
    if(MSVC)
        # The manifest comes from the resource script; the linker's own
        # would be a second one.
        target_link_options(${alvo} PRIVATE /MANIFEST:NO)
    endif()
endfunction()
