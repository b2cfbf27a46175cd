# Strict warnings for every target of the project. An unhandled enum value in a
# switch is an error, so a new state can't silently fall through.
function(sr_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wnull-dereference -Wformat=2
    -Werror=switch -Werror=return-type)
endfunction()
