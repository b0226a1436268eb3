# Each library exports an include root of its own that holds its folder and nothing else, so a
# target sees the headers of exactly the libraries it links: cli/ that includes import/ fails to
# compile. The sources keep their tree-relative includes ("abi/interfaces.h"); the root is a
# folder of the build tree holding a link to the library's source folder.

set(PELLIM_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/include-roots)

function(pellim_scope_of target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(${out} INTERFACE PARENT_SCOPE)
  else()
    set(${out} PUBLIC PARENT_SCOPE)
  endif()
endfunction()

# pellim_export_folder(TARGET FOLDER): TARGET's users include FOLDER/... and nothing else of the
# tree through it. FOLDER is relative to the source tree, e.g. abi or python.
function(pellim_export_folder target folder)
  string(REPLACE "/" "_" root_name "${folder}")
  set(root ${PELLIM_INCLUDE_ROOTS}/${root_name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  pellim_scope_of(${target} scope)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# pellim_export_header(TARGET ROOT_NAME HEADER): one header, FOLDER/NAME.h, under a root of its
# own, for a library of which a host may include that header alone.
function(pellim_export_header target root_name header)
  set(root ${PELLIM_INCLUDE_ROOTS}/${root_name})
  get_filename_component(parent ${root}/${header} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
  pellim_scope_of(${target} scope)
  target_include_directories(${target} ${scope} ${root})
endfunction()
