# The towns' conversation files, TOWN1.TLK to TOWN16.TLK, written by
# mkvndata from the recipes in talk/ (each names its file; the module's
# map records name the files).
set(talk_dir ${CMAKE_CURRENT_SOURCE_DIR}/talk)
file(GLOB talk_recipes CONFIGURE_DEPENDS ${talk_dir}/*.txt)
set(talk_files)
foreach(recipe ${talk_recipes})
    file(STRINGS ${recipe} talk_file REGEX "^file ")
    string(REGEX REPLACE "^file +" "" talk_file "${talk_file}")
    list(APPEND talk_files ${QEL_VN_DIR}/${talk_file})
endforeach()
add_custom_command(OUTPUT ${talk_files}
    COMMAND mkvndata talk --out ${QEL_VN_DIR} ${talk_recipes}
    DEPENDS mkvndata ${talk_recipes}
    COMMENT "The towns' conversations"
    VERBATIM)
add_custom_target(vn_talk ALL DEPENDS ${talk_files})
