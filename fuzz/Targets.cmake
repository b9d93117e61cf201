# Every fuzz target, one line each: kelvanor_fuzz_target(name [RUNS n] [SOURCES ...]
# [LIBS ...]) builds fuzz/targets/name.cpp (with the sources and libraries named), and the
# tests replay it over fuzz/corpus/name/ (with fuzz/dict/name.dict when present), then on
# to n executions in all (20000 unless given).
kelvanor_fuzz_target(lexer)
kelvanor_fuzz_target(lexer_parse)
kelvanor_fuzz_target(binary_lexer)
kelvanor_fuzz_target(parser RUNS 8000)
kelvanor_fuzz_target(cmd_args)
kelvanor_fuzz_target(base64)
kelvanor_fuzz_target(lang_dict)
kelvanor_fuzz_target(code_page)
kelvanor_fuzz_target(ed25519 RUNS 1500)
kelvanor_fuzz_target(dict)
kelvanor_fuzz_target(bit_msg)
kelvanor_fuzz_target(bit_msg_delta)
kelvanor_fuzz_target(msg_queue)
kelvanor_fuzz_target(map_file)
kelvanor_fuzz_target(entity_strings)
kelvanor_fuzz_target(pack RUNS 6000 SOURCES ${PROJECT_SOURCE_DIR}/tests/engine/files/PackFixture.cpp
    LIBS files PkgConfig::MINIZIP ZLIB::ZLIB)
kelvanor_fuzz_target(inflate RUNS 8000 LIBS image ZLIB::ZLIB)
kelvanor_fuzz_target(png RUNS 10000 LIBS image)
kelvanor_fuzz_target(tga_load RUNS 10000 LIBS image)
kelvanor_fuzz_target(jpeg_load RUNS 5000 LIBS image)
