/* A function with one body line, input for an end-to-end run. */
function f
{
  a
}
