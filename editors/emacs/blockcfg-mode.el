;;; blockcfg-mode.el --- Major mode for blockcfg scripts  -*- lexical-binding: t; -*-

;; Version: 0.1.0
;; Package-Requires: ((emacs "27.1"))
;; Keywords: languages

;;; Commentary:

;; Highlighting for blockcfg scripts, comment commands that write "// ",
;; and the entry that lets eglot start blockcfg-lsp.  A .src file is taken
;; for a script when its first line (of the first 50) that is neither empty
;; nor a comment is a function header, as the Vim files decide.
;;
;; Install: copy this file into a folder on `load-path' and add
;;   (require 'blockcfg-mode)
;; to your init file; M-x eglot in a script starts the language server.
;; With eglot 1.9 (Emacs 28), `eglot-code-action-quickfix' applies nothing:
;; use M-x eglot-code-actions to pick a quick fix.

;;; Code:

(defgroup blockcfg nil
  "Scripts that blockcfg translates into console .cfg files."
  :group 'languages)

;; Only the forms the translator reads: a keyword counts with its space,
;; a brace alone on its line, a comment only where a line begins with it.
(defconst blockcfg-font-lock-keywords
  '(("^ *\\(//.*\\)$" 1 font-lock-comment-face)
    ("^ *\\(function\\) \\([^(\n]*\\)" (1 font-lock-keyword-face) (2 font-lock-function-name-face))
    ("^ *\\(sp_sc_flow_if\\|sp_sc_flow_while\\) " 1 font-lock-keyword-face)
    ("^ *\\(else\\)" 1 font-lock-keyword-face)
    ("^ *\\([{}]\\)$" 1 font-lock-builtin-face)
    ("^ *\\(\t.*\\)$" 1 font-lock-warning-face)
    ("\\$[A-Za-z_][A-Za-z0-9_]*" . font-lock-variable-name-face))
  "What `blockcfg-mode' highlights.")

(defvar blockcfg-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?_ "_" table)
    (modify-syntax-entry ?\" "\"" table)
    table)
  "Syntax table of `blockcfg-mode': comments are found by font lock, since
only a line that begins with // is one.")

(defun blockcfg-comment-dwim (arg)
  "Comment the lines of the region, or the current line, or uncomment them
where each already is a comment.  A comment stands on a line of its own: the
translator reads \"// \" after a statement as part of the statement, so none
is ever added at a line's end.  ARG is passed on to the comment commands."
  (interactive "*P")
  (comment-normalize-vars)
  (let ((from (if (use-region-p) (region-beginning) (point)))
        (to (if (use-region-p) (region-end) (point))))
    (save-excursion
      (goto-char from)
      (setq from (line-beginning-position))
      (goto-char to)
      (when (and (use-region-p) (bolp) (> to from)) (backward-char))
      (setq to (line-end-position)))
    (comment-or-uncomment-region from to arg)))

(defvar blockcfg-mode-map
  (let ((map (make-sparse-keymap)))
    (define-key map [remap comment-dwim] #'blockcfg-comment-dwim)
    map)
  "Keymap of `blockcfg-mode': \\[comment-dwim] comments whole lines.")

;;;###autoload
(define-derived-mode blockcfg-mode prog-mode "blockcfg"
  "Major mode for blockcfg scripts."
  (setq-local comment-start "// ")
  ;; Found after a line's indentation, as the comment commands look for it.
  (setq-local comment-start-skip "//+ *")
  (setq-local comment-end "")
  (setq-local comment-use-syntax nil)
  (setq-local comment-style 'indent)
  (setq-local indent-tabs-mode nil)
  (setq-local font-lock-defaults '(blockcfg-font-lock-keywords t)))

(defun blockcfg--script-p ()
  "Whether the buffer is a .src file whose first line that is neither
empty nor a comment, of its first 50, is a function header."
  (and buffer-file-name
       (string-match-p "\\.src\\'" buffer-file-name)
       (save-excursion
         (goto-char (point-min))
         (let ((seen 0) (found nil) (done nil))
           (while (and (not done) (< seen 50) (not (eobp)))
             (cond ((looking-at "^ *\\(//.*\\)?$"))
                   ((looking-at "^ *function ") (setq found t done t))
                   (t (setq done t)))
             (setq seen (1+ seen))
             (forward-line 1))
           found))))

;;;###autoload
(add-to-list 'magic-mode-alist '(blockcfg--script-p . blockcfg-mode))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(blockcfg-mode "blockcfg-lsp")))

(provide 'blockcfg-mode)
;;; blockcfg-mode.el ends here
