# The conversion engine: the file helpers, the source rewriter and the project
# reference update.
target_sources(tulvex_core PRIVATE
  conversion/file_helpers.cpp
  conversion/old_name_renamer.cpp
  conversion/convert_file.cpp
  conversion/project_reference.cpp
)
