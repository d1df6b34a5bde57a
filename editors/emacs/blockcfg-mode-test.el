;;; blockcfg-mode-test.el --- Tests of blockcfg-mode  -*- lexical-binding: t; -*-

;; emacs -Q --batch -l editors/emacs/blockcfg-mode.el -l editors/emacs/blockcfg-mode-test.el -f ert-run-tests-batch-and-exit

(require 'ert)
(require 'cl-lib)
(require 'blockcfg-mode)

(defun blockcfg-test--after (text start end keys)
  "TEXT in `blockcfg-mode' after KEYS with the region from line START to
the end of line END (or point on line START where END is nil)."
  (with-temp-buffer
    (blockcfg-mode)
    (transient-mark-mode 1)
    (insert text)
    (goto-char (point-min))
    (forward-line (1- start))
    (when end
      (push-mark (point) t t)
      (forward-line (- end start))
      (end-of-line))
    (call-interactively (key-binding (kbd keys)))
    (buffer-string)))

(ert-deftest blockcfg-comment-dwim-comments-whole-lines ()
  "M-; on a statement comments the line, never appends a comment to it."
  (should (equal (blockcfg-test--after "function f\n{\n  say hi\n}\n" 3 nil "M-;")
                 "function f\n{\n  // say hi\n}\n")))

(ert-deftest blockcfg-comment-dwim-uncomments-what-it-commented ()
  "M-; twice on a region gives the region back."
  (let* ((text "function f\n{\n  say hi\n  say ho\n}\n")
         (once (blockcfg-test--after text 3 4 "M-;")))
    (should (equal once "function f\n{\n  // say hi\n  // say ho\n}\n"))
    (should (equal (blockcfg-test--after once 3 4 "M-;") text))))

(ert-deftest blockcfg-comment-dwim-uncomments-a-comment-line ()
  (should (equal (blockcfg-test--after "function f\n{\n  // say hi\n}\n" 3 nil "M-;")
                 "function f\n{\n  say hi\n}\n")))

(ert-deftest blockcfg-comment-dwim-keeps-a-tab-after-the-mark ()
  "A tab-indented line is commented before its tab: a tab and then \"//\"
would be a statement.  And back again."
  (let ((once (blockcfg-test--after "function f\n{\n\tsay tab\n}\n" 3 nil "M-;")))
    (should (equal once "function f\n{\n// \tsay tab\n}\n"))
    (should (equal (blockcfg-test--after once 3 nil "M-;") "function f\n{\n\tsay tab\n}\n"))))

(ert-deftest blockcfg-comment-dwim-with-an-argument-uncomments ()
  (with-temp-buffer
    (blockcfg-mode)
    (insert "function f\n{\n  // say hi\n}\n")
    (goto-char (point-min))
    (forward-line 2)
    (blockcfg-comment-dwim '(4))
    (should (equal (buffer-string) "function f\n{\n  say hi\n}\n"))))

(ert-deftest blockcfg-script-p-takes-scripts-by-name-and-by-any-header ()
  "A script whose first line is the mistake, a new empty file and a file
in a configured folder are scripts; another .src file is not."
  (let ((folder (make-temp-file "blockcfg" t)))
    (unwind-protect
        (cl-flet ((script-p (name text &optional folders)
                    (with-temp-buffer
                      (setq buffer-file-name (expand-file-name name folder))
                      (insert text)
                      (let ((blockcfg-script-folders folders)) (blockcfg--script-p)))))
          (should (script-p "a.src" "set volume 5\nfunction f\n{\n}\n"))
          (should (script-p "new.src" ""))
          (should-not (script-p "b.src" "not a script\n"))
          (should (script-p "b.src" "not a script yet\n" (list folder))))
      (delete-directory folder t))))

;;; blockcfg-mode-test.el ends here
