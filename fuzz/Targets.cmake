# Every fuzz target, one line each: kelvanor_fuzz_target(name [RUNS n] [MAX_LEN bytes]
# [SOURCES ...] [LIBS ...]) builds fuzz/targets/name.cpp (with the sources and libraries
# named), and the tests replay it over fuzz/corpus/name/ (with fuzz/dict/name.dict when
# present), then on to n executions in all (20000 unless given).
# MAX_LEN lets `make fuzz` grow inputs to that size, for readers whose cost must stay
# linear in large inputs (libFuzzer otherwise keeps near the largest seed).
kelvanor_fuzz_target(lexer MAX_LEN 1048576)
kelvanor_fuzz_target(lexer_parse)
kelvanor_fuzz_target(binary_lexer)
kelvanor_fuzz_target(parser RUNS 8000 MAX_LEN 1048576)
kelvanor_fuzz_target(cmd_args)
kelvanor_fuzz_target(base64)
kelvanor_fuzz_target(lang_dict)
kelvanor_fuzz_target(code_page)
kelvanor_fuzz_target(ed25519 RUNS 1500)
kelvanor_fuzz_target(dict MAX_LEN 4194304)
kelvanor_fuzz_target(bit_msg MAX_LEN 1048576)
kelvanor_fuzz_target(bit_msg_delta MAX_LEN 1048576)
kelvanor_fuzz_target(msg_queue)
kelvanor_fuzz_target(map_file MAX_LEN 4194304)
kelvanor_fuzz_target(entity_strings MAX_LEN 1048576)
kelvanor_fuzz_target(command_line)
kelvanor_fuzz_target(str_escapes)
kelvanor_fuzz_target(str_match)
kelvanor_fuzz_target(str_path)
kelvanor_fuzz_target(module_symbols RUNS 5000)
kelvanor_fuzz_target(pack RUNS 6000 SOURCES ${PROJECT_SOURCE_DIR}/tests/engine/files/PackFixture.cpp
    LIBS files PkgConfig::MINIZIP ZLIB::ZLIB)
kelvanor_fuzz_target(file_values LIBS files)
kelvanor_fuzz_target(cmd_buffer RUNS 300)
kelvanor_fuzz_target(inflate RUNS 8000 LIBS image ZLIB::ZLIB)
kelvanor_fuzz_target(png RUNS 10000 LIBS image)
kelvanor_fuzz_target(tga_load RUNS 10000 LIBS image)
kelvanor_fuzz_target(jpeg_load RUNS 5000 LIBS image)
