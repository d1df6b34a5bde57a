-- Run by fresh-home in a script Neovim opened with the README's set-up: waits
-- for the server's diagnostics, asks for the definition of a call, and
-- writes what came to the file $RESULT.
local out = {}
local ok = vim.wait(10000, function() return #vim.diagnostic.get(0) > 0 end, 50)
table.insert(out, 'filetype ' .. vim.bo.filetype)
table.insert(out, 'diagnostics ' .. tostring(ok))
for _, d in ipairs(vim.diagnostic.get(0)) do table.insert(out, 'message ' .. d.message) end
local params = { textDocument = { uri = vim.uri_from_bufnr(0) }, position = { line = 2, character = 20 } }
local replies = vim.lsp.buf_request_sync(0, 'textDocument/definition', params, 5000) or {}
for _, reply in pairs(replies) do
  for _, location in ipairs(reply.result or {}) do
    table.insert(out, 'definition ' .. vim.fn.fnamemodify(vim.uri_to_fname(location.uri), ':t') .. ':' .. location.range.start.line)
  end
end
vim.fn.writefile(out, os.getenv('RESULT'))
vim.cmd('qa!')
