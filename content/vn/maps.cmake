# Our world's maps, written by mkvndata from the recipes in maps/: the
# played game's map files into ${QEL_VN_DIR} and the module's map chunks
# into map-chunks/, listed for the module's manifest in
# ${QEL_MAP_CHUNKS_LIST} (content/module picks them up).  The tiles' bytes
# are the save ids of the module's configuration source, read from it.
#
# Then the zip variants of the played game's files: vn.zip beside the vn
# folder, holding every file of the folder under "vn/", and the upgrade
# archive vnupgrad.zip of the files an upgrade replaces (maps/upgrade.cmake;
# none while the folder has no such file).  They are made after all the
# other parts of this folder have written theirs.
set(map_dir ${CMAKE_CURRENT_SOURCE_DIR}/maps)
file(GLOB map_recipes CONFIGURE_DEPENDS ${map_dir}/*.txt)
list(REMOVE_ITEM map_recipes ${map_dir}/legend.txt)
set(map_conf ${CMAKE_SOURCE_DIR}/content/module/conf.zep)
set(map_chunks ${CMAKE_CURRENT_BINARY_DIR}/map-chunks)
set(map_stamp ${CMAKE_CURRENT_BINARY_DIR}/maps.stamp)
add_custom_command(OUTPUT ${map_stamp} ${QEL_MAP_CHUNKS_LIST}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${map_chunks}
    COMMAND mkvndata maps --conf ${map_conf} --legend ${map_dir}/legend.txt
            --out ${QEL_VN_DIR} --chunks ${map_chunks} --manifest ${QEL_MAP_CHUNKS_LIST}
            ${map_recipes}
    COMMAND ${CMAKE_COMMAND} -E touch ${map_stamp}
    DEPENDS mkvndata ${map_conf} ${map_dir}/legend.txt ${map_recipes}
    COMMENT "Our world's maps"
    VERBATIM)
add_custom_target(vn_maps ALL DEPENDS ${map_stamp})

# The zip variants, made afresh on every build (they are small): every
# target of this folder writes its files first.
find_program(QEL_ZIP zip)
function(qel_vn_zip)
    if(NOT QEL_ZIP)
        message(WARNING "zip not found: the zip variant of the played game's files is not made")
        return()
    endif()
    get_property(parts DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
    add_custom_target(vn_zip ALL
        COMMAND ${CMAKE_COMMAND} -E rm -f vn.zip
        COMMAND ${QEL_ZIP} -q -r -X -D vn.zip vn
        COMMAND ${CMAKE_COMMAND} -DVN_DIR=${QEL_VN_DIR} -DOUT=${QEL_CONTENT_DIR}/vnupgrad.zip
                -DZIP=${QEL_ZIP} -P ${map_dir}/upgrade.cmake
        WORKING_DIRECTORY ${QEL_CONTENT_DIR}
        COMMENT "The zip variant of our played-game files"
        VERBATIM)
    add_dependencies(vn_zip ${parts})
endfunction()
cmake_language(DEFER CALL qel_vn_zip)
