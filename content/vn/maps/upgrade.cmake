# Makes vnupgrad.zip, the upgrade archive of our played-game files, from
# the files of VN_DIR that the upgrade holds: the pictures, conversations
# and programs whose upgraded versions the game asks for by their name with
# ".old" for its extension, and the VGA palette under its own name.  No
# archive is made (and an old one is removed) while the folder has none.
#   cmake -DVN_DIR=... -DOUT=.../vnupgrad.zip -DZIP=zip -P upgrade.cmake
cmake_minimum_required(VERSION 3.21)
set(renamed compassn.ega courage.ega cove.tlk ega.drv honesty.ega honor.ega humility.ega
    key7.ega lcb.tlk love.ega minoc.tlk rune_0.ega rune_1.ega rune_2.ega rune_3.ega rune_4.ega
    rune_5.ega sacrific.ega skara.tlk spirit.ega start.ega stoncrcl.ega truth.ega varnel.com
    valor.ega yew.tlk)
set(stage ${OUT}.files)
file(REMOVE_RECURSE ${stage})
file(REMOVE ${OUT})
file(GLOB present RELATIVE ${VN_DIR} ${VN_DIR}/*)
set(members)
foreach(f ${present})
    string(TOLOWER ${f} name)
    if(name IN_LIST renamed)
        string(REGEX REPLACE "\\.[^.]*$" ".old" member ${name})
    elseif(name STREQUAL "vnvga.pal")
        set(member ${name})
    else()
        continue()
    endif()
    file(COPY_FILE ${VN_DIR}/${f} ${stage}/${member})
    list(APPEND members ${member})
endforeach()
if(members)
    execute_process(COMMAND ${ZIP} -q -X -D ${OUT} ${members} WORKING_DIRECTORY ${stage}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "zip failed to write ${OUT}")
    endif()
endif()
file(REMOVE_RECURSE ${stage})
